#pragma once
// The truth table of the compiled trip logic (editor/truthtable.h) in a window. The work starts
// when the window is shown and runs in slices between the window's events, with its progress
// shown; closing the window stops it.
#include "blocks/nodes.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QPlainTextEdit;
class QProgressBar;

namespace tarmin {

class TruthTable;

class TTruthTable : public QDialog {
    Q_OBJECT
public:
    // `listing`: the logic listing; `nodes`: the block records it was compiled from. Both are
    // read when the window is shown.
    TTruthTable(const QStringList &listing, const NodeArray &nodes, QWidget *parent = nullptr);
    ~TTruthTable() override;

    QPlainTextEdit *Memo1;
    QProgressBar *ProgressBar1;

    // Milliseconds of work per slice before the window's events get their turn.
    static constexpr int kSliceMs = 30;

    bool finished() const { return finished_; }

public slots:
    // Starts the work: refuses a model past the limits with a message, otherwise runs the
    // slices until the table is done.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void slice();

    const QStringList &listing_;
    const NodeArray &nodes_;
    std::unique_ptr<TruthTable> table_;
    bool started_ = false;
    bool finished_ = false;
    bool stopped_ = false;
};

// Opens the truth table over a listing and its block records, modally (through execDialog).
int showTruthTable(const QStringList &listing, const NodeArray &nodes, QWidget *parent);

} // namespace tarmin
