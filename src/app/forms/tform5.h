#pragma once
// "Запись логики": loads a logic transfer file and writes one of its blocks into the block
// through the control unit.
#include "app/core/logicfile.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QProgressBar;
class QPushButton;

namespace tarmin {

struct TSprintM;
class RadioGroup;

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    TSprintM *link = nullptr; // set by the command before the dialog is shown

    QListWidget *ListBox1;    // one item per block of the loaded file
    QPushButton *Button1;     // "Загрузить из файла"
    QPushButton *Button2;     // "Записать логику"
    QProgressBar *CGauge1;    // "Запись:"
    QProgressBar *CGauge2;    // "Чтение:"
    RadioGroup *RadioGroup1;  // "Скорость CAN"

    const std::vector<sUnitZDZ> &units() const { return units_; }

    static constexpr int kRetryMs = 50; // a write re-posted while the link is held

public slots:
    void Button1Click();
    void Button2Click();
    void ListBox1DblClick();

protected:
    // The dialog stays open while a transfer runs: the transfer uses its gauges.
    void done(int result) override;

private:
    std::vector<sUnitZDZ> units_;
    bool writing_ = false;
};

} // namespace tarmin
