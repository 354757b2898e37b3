#pragma once
// The block records and header texts the configuration report reads, as JSON: what tools feed
// to the report and what they write out so that other programs can check a report against the
// model it came from.
//
// {"headerTexts": [order number, serial number, client, facility],
//  "nodes": [{"record": 0, "canAddress": 1, "name": "...",
//             "inputs": [{"slot": 0, "kind": 2, "order": 1, "name": "..."}, ...],
//             "outputs": [{"slot": 0, "kind": 4, "order": 1, "name": "..."}, ...]}, ...]}
//
// "record" (the index 0..126) may be left out; it is then the CAN address less one.
#include "blocks/nodes.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace tarmin {

struct ReportModel {
    NodeArray nodes;
    std::array<QString, 4> headerTexts;
};

// False with `error` set for text that is no such model (a value out of its range included).
bool ReadReportModel(const QByteArray &json, ReportModel &model, QString &error);
// Every used record (a CAN address or a signal kind set) with its used slots.
QByteArray WriteReportModel(const ReportModel &model);

} // namespace tarmin
