#pragma once
// Aggregates: SUM, AVG, MIN, MAX and COUNT over the rows of a data band. Before a page is
// prepared the engine has the list find every call in the texts of the footers and
// summaries; rows then feed the items of their band, the footer's expressions read the items,
// and group or page boundaries reset them.
#include "report/model/component.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tarmin::report {

class TqnvReport;

enum TqnvAggregateFunction { agSum, agAvg, agMin, agMax, agCount };

// The per-column arrays hold columns 0 to this.
constexpr int kMaxAggregateColumn = 1000;

// The arguments of a call: commas outside parentheses and quotes separate them; each trimmed.
QStringList SplitArguments(const QString &Text);

class TqnvAggregateItem {
public:
    explicit TqnvAggregateItem(TqnvReport *Report) : FReport(Report) {}
    // Feeds one row: Null makes the item evaluate its own expression.
    void Calc(const QVariant &AValue);
    QVariant Value() const;
    void Reset(bool Force = false);
    void DeleteValue();
    void SaveValue();
    void RestoreValue();
    void StartKeep();
    void EndKeep();

    TqnvAggregateFunction FAggregateFunction = agSum;
    TqnvGuard<TqnvComponent> FDataRow;
    bool FCountInvisibleBands = false;
    bool FDontReset = false;
    QString FExpression;
    bool FIsPageFooter = false;
    int FItemsCount = 0;
    QVariant FItemsValue;
    bool FKeeping = false;
    int FLastCount = 0;
    QVariant FLastValue;
    int FSavedCount = 0;
    QVariant FSavedValue;
    QString FMemoName;
    QString FOriginalName;
    TqnvGuard<TqnvComponent> FParentContainer;
    int FTempItemsCount = 0;
    QVariant FTempItemsValue;
    int FVColumn = 0;
    std::vector<QVariant> FItemsArray;
    std::vector<int> FItemsCountArray;

private:
    void accumulate(int &Count, QVariant &Total, const QVariant &V) const;
    // False when the row's value is to be left out.
    bool takeAsNumber(QVariant &V);
    QString noNumberText(const QString &Text) const;
    TqnvReport *FReport;
    bool FTextReported = false;
};

class TqnvAggregateList {
public:
    explicit TqnvAggregateList(TqnvReport *Report) : FReport(Report) {}
    void Clear() { FList.clear(); }
    void ClearValues();
    int Count() const { return int(FList.size()); }
    TqnvAggregateItem *Items(int Index) const { return FList[size_t(Index)].get(); }

    // Scans a band: every object with text (its expressions between the delimiters), then the
    // child bands, with DefaultDataRow for calls that name no band.
    void ScanBand(TqnvComponent *Band, TqnvComponent *DefaultDataRow);
    // Scans one object whose calls belong to Container rather than to the band holding it (an
    // object lying under a vertical footer is that footer's).
    void ScanObjectFor(TqnvComponent *Object, TqnvComponent *Container, TqnvComponent *DefaultDataRow);
    // Parses one expression found in Memo's text (aggregate calls, also inside variables).
    void ParseExpression(const QString &Expression, TqnvComponent *Memo, TqnvComponent *DefaultDataRow);

    void AddValue(TqnvComponent *DataRow, int VColumn = 0);
    bool AddCalculatedValue(TqnvComponent *DataRow, const QVariant &Value, int VColumn = 0);
    void DeleteValue(TqnvComponent *DataRow);
    void SaveValue(TqnvComponent *DataRow);
    void RestoreValue(TqnvComponent *DataRow);
    void Reset(TqnvComponent *ParentContainer);
    void StartKeep();
    void EndKeep();
    // By the whole call text.
    QVariant GetValue(TqnvComponent *ParentContainer, const QString &ComplexName, int VColumn = 0);
    // By function name, expression, band and flags (nil DataRow: any band).
    QVariant GetValue(TqnvComponent *ParentContainer, int VColumn, const QString &Name, const QString &Expression,
                      TqnvComponent *DataRow, int Flags);

    // Expression delimiters of objects that do not say otherwise.
    QString DefaultDelimiters = QStringLiteral("[,]");
    // The column whose totals calls read while the objects of a vertical band's record are
    // evaluated (from 1); 0 everywhere else.
    int CurrentVColumn = 0;

private:
    void scanObject(TqnvComponent *Object, TqnvComponent *DefaultDataRow);
    void parse(const QString &Expression, TqnvComponent *Memo, TqnvComponent *DefaultDataRow, QStringList &Expanding);
    void makeItem(const QString &Call, const QStringList &Args, TqnvComponent *Memo, TqnvComponent *DefaultDataRow);

    std::vector<std::unique_ptr<TqnvAggregateItem>> FList;
    TqnvReport *FReport;
    TqnvComponent *FScanContainer = nullptr;
};

} // namespace tarmin::report
