#pragma once
// The collaborators of the engine that write into the store of prepared pages, driven alone: a
// template's report page, an empty store of that page, and a cursor whose bands go into it.
#include "prepare_support.h"

#include "report/engine/outputphase.h"
#include "report/engine/pagecursor.h"
#include "report/model/band.h"
#include "report/model/reportinit.h"

#include <gtest/gtest.h>

namespace tarmin::test {

class StoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { report::InitReportObject(); }

    // Reads a template whose report page is Page1, over an empty store of that page.
    void loadPage(const QString &Xml)
    {
        LoadXml(report, Xml);
        ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
        page = report.FindObject("Page1");
        ASSERT_TRUE(page);
        freshStore();
    }

    // An empty store of one page, the cursor at its top.
    void freshStore()
    {
        pages.Clear();
        pages.AddSourcePage(page);
        pages.AddPage(page);
        cursor.SetY(0);
    }

    // Band put out at the cursor, which goes on below it.
    void put(report::TqnvBand *Band)
    {
        Band->SetTop(cursor.Y());
        pages.AddObject(Band);
        cursor.MoveDown(Band->Height());
    }

    report::TqnvReport report;
    report::TqnvPreviewPages pages;
    report::TqnvPageCursor cursor;
    report::TqnvComponent *page = nullptr;
};

} // namespace tarmin::test
