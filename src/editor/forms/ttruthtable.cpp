/*
 * Feeds the truth-table computation from the event loop. FormShow creates the table and either
 * reports its refusal or calls slice(), which advances the work for some milliseconds and queues
 * itself again through a zero timer until the table is complete. The joined lines then go into the
 * memo. started_ lets the work begin once, and stopped_ breaks the chain of slices.
 */
#include "editor/forms/ttruthtable.h"

#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "editor/truthtable.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tarmin {

TTruthTable::TTruthTable(const QStringList &listing, const NodeArray &nodes, QWidget *parent)
    : QDialog(parent), listing_(listing), nodes_(nodes)
{
    setWindowTitle(QStringLiteral("Таблица истинности"));
    resize(520, 600);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setVisible(false);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Memo1, 1);
    l->addWidget(ProgressBar1);
}

TTruthTable::~TTruthTable() = default;

void TTruthTable::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The zero timer lets this show event return before the work begins.
    if (!started_)
        QTimer::singleShot(0, this, &TTruthTable::FormShow);
}

void TTruthTable::FormShow()
{
    if (started_)
        return;
    started_ = true;
    table_ = std::make_unique<TruthTable>(listing_, nodes_);
    if (!table_->refusal().isEmpty()) {
        finished_ = true;
        showMessage(QStringLiteral("Таблица истинности"), MsgIcon::Warning, table_->refusal());
        return;
    }
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(!table_->done());
    slice();
}

void TTruthTable::slice()
{
    if (stopped_ || !table_)
        return;
    QElapsedTimer clock;
    clock.start();
    bool complete = table_->done();
    // The clock is read between calls of advance(64), so a single long call can overrun kSliceMs.
    while (!complete && clock.elapsed() < kSliceMs)
        complete = table_->advance(64);
    if (!complete) {
        // At least 1, because it is the divisor below; progress 500 of 2000 gives 250 of the bar's
        // 1000.
        const int64_t total = std::max<int64_t>(1, table_->total());
        ProgressBar1->setValue(int(table_->progress() * 1000 / total));
        QTimer::singleShot(0, this, &TTruthTable::slice);
        return;
    }
    ProgressBar1->setVisible(false);
    Memo1->setPlainText(table_->lines().join(u'\n'));
    finished_ = true;
}

void TTruthTable::done(int result)
{
    // A slice still queued in the event loop sees this flag and returns without working.
    stopped_ = true;
    QDialog::done(result);
}

int showTruthTable(const QStringList &listing, const NodeArray &nodes, QWidget *parent)
{
    TTruthTable dialog(listing, nodes, parent);
    return execDialog(dialog);
}

} // namespace tarmin
