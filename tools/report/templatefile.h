#pragma once
// Templates as the commands that look at them read them (dump, draw, roundtrip).
#include <QFile>
#include <QStringList>

#include <memory>

namespace tarmin::report {
class TqnvComponent;
}

// The template's object tree. A report is read knowing its file, so that the parent template
// it names is found beside it; a report saved over a parent template has the root element
// "inherited". Problems go to Errors; a document that is no template raises.
std::unique_ptr<tarmin::report::TqnvComponent> readTemplateFile(QFile &File, QStringList &Errors);
