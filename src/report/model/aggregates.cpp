/*
 * Finds aggregate calls in the texts of objects and keeps running totals for them. Scanning runs
 * from scanObject through parse, which follows brackets and variables, to makeItem, which ties a
 * call to the band that feeds it and the container that shows it. Feeding selects items by data
 * row, while resetting and reading select them by container. An item keeps its count and total
 * apart from copies for the last row, a saved state, kept rows and vertical columns. The list sets
 * FVColumn before it feeds or reads an item, and that decides which totals are used.
 */
#include "report/model/aggregates.h"

#include "common/exception.h"
#include "common/valuekinds.h"
#include "report/base/utils.h"
#include "report/model/band.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "report/model/valuetext.h"
#include "script/vp_host.h"
#include "script/vp_value.h"

namespace tarmin::report {

using script::TvpValue;

namespace {

// The first four names stand in the order of TqnvAggregateFunction, because an index found here is
// cast straight to that type.
const QStringList kFunctions{QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"), QStringLiteral("MAX"),
                             QStringLiteral("COUNT")};

TqnvAggregateFunction functionOf(const QString &Name)
{
    // Case does not matter: "avg" is found at 1 and becomes agAvg. COUNT at 4 and an unknown name
    // at -1 both end as agCount.
    const qsizetype i = kFunctions.indexOf(Name.toUpper());
    return i >= 0 && i < 4 ? TqnvAggregateFunction(i) : agCount;
}

// Characters that cannot start a name, and those that end one.
bool skipsName(QChar c)
{
    return c.unicode() < 32 || c == QLatin1Char(' ') || c.isDigit() || QStringLiteral("!#$%&*+,-./=[]^|").contains(c);
}
// Digits do not end a word, so Total2 stays whole although a digit cannot begin a name.
bool endsWord(QChar c) { return c.unicode() < 32 || c == QLatin1Char(' ') || QStringLiteral("!#$%&(*+,-./=[]^|").contains(c); }

QVariant propertyOf(const TqnvComponent *Object, const char *Name)
{
    // An invalid QVariant means that the class does not publish the property, which scanObject
    // tells apart from a published false.
    const PropInfo *p = Object->classInfo().findProperty(QLatin1String(Name));
    return p && p->get ? p->get(Object) : QVariant();
}

TqnvComponent *enclosingBand(TqnvComponent *Object)
{
    for (TqnvComponent *p = Object ? Object->Parent() : nullptr; p; p = p->Parent())
        if (p->IsBand())
            return p;
    return nullptr;
}

} // namespace

QStringList SplitArguments(const QString &Text)
{
    // The text f(a, b), "x,y", 1 gives three arguments, as the comma in f is at depth 1 and the
    // one in quotes is text. An empty text gives one empty argument.
    QStringList args;
    QString current;
    int depth = 0;
    bool inDouble = false, inSingle = false;
    for (const QChar c : Text) {
        // Each kind of quote is plain text inside the other, so the apostrophe in "it's" opens
        // nothing. The quotes themselves stay in the argument.
        if (c == QLatin1Char('"') && !inSingle)
            inDouble = !inDouble;
        else if (c == QLatin1Char('\'') && !inDouble)
            inSingle = !inSingle;
        else if (!inDouble && !inSingle && c == QLatin1Char('('))
            ++depth;
        else if (!inDouble && !inSingle && c == QLatin1Char(')'))
            --depth;
        else if (!inDouble && !inSingle && depth == 0 && c == QLatin1Char(',')) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    args << current.trimmed();
    return args;
}

// ---- items

void TqnvAggregateItem::accumulate(int &Count, QVariant &Total, const QVariant &V) const
{
    // AVG divides by this count, so a row without a value must not raise it; for the other
    // functions the row counts. Values 10, null and 20 leave 2 for AVG and 3 for SUM.
    if (FAggregateFunction != agAvg || !isNullOrUnset(V))
        ++Count;
    // The first value is taken over as it is, so MIN and MAX compare against real data and not
    // against a starting 0.
    if (isNullOrUnset(Total)) {
        Total = V;
        return;
    }
    if (isNullOrUnset(V))
        return;
    const TvpValue a = script::vpFromVariant(Total), b = script::vpFromVariant(V);
    switch (FAggregateFunction) {
    case agSum:
    case agAvg: Total = script::vpToVariant(script::vpBinary(script::TvpBinOp::Add, a, b)); break;
    case agMin:
        if (script::vpCompare(script::TvpCmpOp::Less, b, a))
            Total = V;
        break;
    case agMax:
        if (script::vpCompare(script::TvpCmpOp::Great, b, a))
            Total = V;
        break;
    case agCount: break;
    }
}

void TqnvAggregateItem::Calc(const QVariant &AValue)
{
    TqnvComponent *row = FDataRow.get();
    if (row && !row->Visible() && !FCountInvisibleBands)
        return;
    FReport->SetCurrentObjectName(FMemoName);
    QVariant v = AValue;
    // COUNT evaluates nothing: with a null, accumulate raises the count and leaves the total
    // empty.
    if (FAggregateFunction == agCount)
        v = NullValue();
    else if (isNullOrUnset(v))
        v = FReport->Calc(FExpression);
    if (v.typeId() == QMetaType::Bool && v.toBool())
        v = 1;
    // A value that is turned down leaves here before any count changes, so it does not weigh on an
    // average.
    if (!takeAsNumber(v))
        return;
    // Vertical columns have totals of their own and bypass the kept and last-row copies, so
    // DeleteValue, SaveValue and RestoreValue do not reach them.
    if (FVColumn >= 1) {
        // The arrays have one place more than kMaxAggregateColumn, so column 1000 is still
        // accepted and 1001 throws before anything is indexed.
        if (FVColumn > kMaxAggregateColumn)
            throw Exception(QStringLiteral("Variant or safe array index out of bounds"), QStringLiteral("EVariantBadIndexError"));
        if (FItemsArray.empty()) {
            FItemsArray.assign(kMaxAggregateColumn + 1, NullValue());
            FItemsCountArray.assign(kMaxAggregateColumn + 1, 0);
        }
        accumulate(FItemsCountArray[size_t(FVColumn)], FItemsArray[size_t(FVColumn)], v);
        return;
    }
    // Reset does not touch the temporary totals, so a page footer that is reset while rows are
    // kept loses none of them.
    if (FKeeping) {
        accumulate(FTempItemsCount, FTempItemsValue, v);
        return;
    }
    // The state before this row is what DeleteValue returns to.
    FLastCount = FItemsCount;
    FLastValue = FItemsValue;
    accumulate(FItemsCount, FItemsValue, v);
}

// Data often gives numbers as texts (JSON "162.59", a text field): they are read as numbers the
// way a display format reads them, since adding texts joins them ("162.59" and "35.86" would
// make "162.5935.86"). An empty text is no value, as a missing one is. MIN and MAX keep a text
// that is no number (names have an order of their own); SUM and AVG cannot add it: the row is
// left out and the author told which one, once per item.
bool TqnvAggregateItem::takeAsNumber(QVariant &V)
{
    if (FAggregateFunction == agCount || V.typeId() != QMetaType::QString)
        return true;
    if (V.toString().trimmed().isEmpty()) {
        V = NullValue();
        return true;
    }
    if (const std::optional<double> number = ValueAsNumber(V)) {
        V = *number;
        return true;
    }
    if (FAggregateFunction == agMin || FAggregateFunction == agMax)
        return true;
    // Reset leaves this flag alone, so the message is not repeated when the totals start again.
    if (!FTextReported) {
        FTextReported = true;
        FReport->AddError(noNumberText(V.toString()));
    }
    return false;
}

QString TqnvAggregateItem::noNumberText(const QString &Text) const
{
    QString row;
    // The row is named only when a data band with a TqnvDataSet feeds the item; otherwise this
    // part stays empty. A RecNo of 0 is shown as row 1.
    if (const auto *band = dynamic_cast<const TqnvDataBand *>(FDataRow.get()))
        if (const auto *ds = dynamic_cast<const TqnvDataSet *>(band->DataSet()))
            row = QStringLiteral(" in row %1 of %2").arg(ds->RecNo() + 1).arg(ds->UserName());
    const QString what = FAggregateFunction == agAvg ? QStringLiteral("average") : QStringLiteral("sum");
    return QStringLiteral("%1: %2: the value \"%3\" of %4%5 is no number and was left out of the %6; the field must hold "
                          "numbers (a number, or a text such as \"162.59\")")
        .arg(FReport->ObjectPlace(FMemoName), FOriginalName, Text, FExpression, row, what);
}

QVariant TqnvAggregateItem::Value() const
{
    // Column 0 of the arrays is never filled: outside vertical records the total of the rows
    // themselves is read, also once vertical columns were counted.
    const bool columns = !FItemsArray.empty() && FVColumn >= 1;
    // Reading does not go through the range check in Calc, so the clamp keeps the index inside the
    // arrays.
    const size_t col = size_t(std::clamp(FVColumn, 0, kMaxAggregateColumn));
    const QVariant total = columns ? FItemsArray[col] : FItemsValue;
    const int count = columns ? FItemsCountArray[col] : FItemsCount;
    QVariant result;
    switch (FAggregateFunction) {
    case agAvg:
        // Nothing is divided when no row gave a value. With 10, null and 20 the total is 30 and
        // the count 2, so the result is 15.
        result = isNullOrUnset(total) || count == 0
                     ? NullValue()
                     : script::vpToVariant(script::vpBinary(script::TvpBinOp::DivFloat, script::vpFromVariant(total), TvpValue(int64_t(count))));
        break;
    case agCount: result = count; break;
    default: result = total;
    }
    // An item without rows gives 0 and not null.
    return isNullOrUnset(result) ? QVariant(0) : result;
}

void TqnvAggregateItem::Reset(bool Force)
{
    // Flag 2 lets a total run on over group and page boundaries; a forced reset, from ClearValues
    // or for a new item, clears it all the same.
    if (FDontReset && FItemsCount > 0 && !Force)
        return;
    FItemsCount = 0;
    FItemsValue = NullValue();
    FItemsArray.clear();
    FItemsCountArray.clear();
}

void TqnvAggregateItem::DeleteValue()
{
    // Only one step is remembered, so a second call in a row changes nothing.
    FItemsCount = FLastCount;
    FItemsValue = FLastValue;
}

void TqnvAggregateItem::SaveValue()
{
    // This copy is apart from the last-row one, so RestoreValue can undo all the rows fed since in
    // one go.
    FSavedCount = FItemsCount;
    FSavedValue = FItemsValue;
}

void TqnvAggregateItem::RestoreValue()
{
    FItemsCount = FSavedCount;
    FItemsValue = FSavedValue;
}

void TqnvAggregateItem::StartKeep()
{
    // A second start is ignored, or it would drop the rows kept so far.
    if (!FIsPageFooter || FKeeping)
        return;
    FKeeping = true;
    FTempItemsCount = 0;
    FTempItemsValue = NullValue();
}

void TqnvAggregateItem::EndKeep()
{
    if (!FIsPageFooter || !FKeeping)
        return;
    FKeeping = false;
    // Count and total are merged separately, so AVG stays right: 100 over 4 rows and a kept 20
    // over 1 become 120 over 5, which gives 24.
    FItemsCount += FTempItemsCount;
    if (isNullOrUnset(FItemsValue)) {
        FItemsValue = FTempItemsValue;
        return;
    }
    if (isNullOrUnset(FTempItemsValue))
        return;
    const TvpValue a = script::vpFromVariant(FItemsValue), b = script::vpFromVariant(FTempItemsValue);
    switch (FAggregateFunction) {
    case agMin:
        if (script::vpCompare(script::TvpCmpOp::Less, b, a))
            FItemsValue = FTempItemsValue;
        break;
    case agMax:
        if (script::vpCompare(script::TvpCmpOp::Great, b, a))
            FItemsValue = FTempItemsValue;
        break;
    // SUM and AVG add their totals. COUNT does not get this far, because its totals stay null and
    // the checks above return first.
    default: FItemsValue = script::vpToVariant(script::vpBinary(script::TvpBinOp::Add, a, b));
    }
}

// ---- the list

void TqnvAggregateList::ClearValues()
{
    for (auto &item : FList)
        item->Reset(true);
}

void TqnvAggregateList::ScanBand(TqnvComponent *Band, TqnvComponent *DefaultDataRow)
{
    if (!Band)
        return;
    for (TqnvComponent *c : Band->AllObjects())
        if (!c->IsBand())
            scanObject(c, DefaultDataRow);
}

void TqnvAggregateList::ScanObjectFor(TqnvComponent *Object, TqnvComponent *Container, TqnvComponent *DefaultDataRow)
{
    // makeItem takes this as the parent container instead of the band around the object. The guard
    // clears it on every way out, also when makeItem throws for bad flags; otherwise later scans
    // would put their items under the wrong container.
    FScanContainer = Container;
    const struct Restore {
        TqnvComponent *&slot;
        ~Restore() { slot = nullptr; }
    } restore{FScanContainer};
    scanObject(Object, DefaultDataRow);
}

void TqnvAggregateList::scanObject(TqnvComponent *c, TqnvComponent *DefaultDataRow)
{
    if (!c->HasMemoText())
        return;
    const QVariant allow = propertyOf(c, "AllowExpressions");
    if (allow.isValid() && !allow.toBool())
        return;
    QString delimiters = propertyOf(c, "ExpressionDelimiters").toString();
    if (delimiters.isEmpty())
        delimiters = DefaultDelimiters;
    // The default "[,]" gives "[" and "]"; a setting without a comma serves as both ends.
    const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? delimiters : delimiters.mid(comma + 1);
    const QString text = c->GetMemoText();
    // An empty opening delimiter would match everywhere, so it ends the loop at once.
    for (qsizetype i = text.indexOf(open); i >= 0 && !open.isEmpty(); i = text.indexOf(open, i)) {
        QString inner;
        qsizetype end = i;
        qsizetype start = i;
        ExtractBracketed(text, open, close, inner, end, start);
        ParseExpression(inner, c, DefaultDataRow);
        // Stepping past the larger of the two moves the search on even if end was left where it
        // was.
        i = std::max(end, i) + 1;
    }
}

void TqnvAggregateList::ParseExpression(const QString &Expression, TqnvComponent *Memo, TqnvComponent *DefaultDataRow)
{
    QStringList expanding;
    parse(Expression, Memo, DefaultDataRow, expanding);
}

void TqnvAggregateList::parse(const QString &Expression, TqnvComponent *Memo, TqnvComponent *DefaultDataRow, QStringList &Expanding)
{
    // The whole text is tried as a variable and then as a data field before it is taken apart, so
    // a field name that contains a function word is not read as a call.
    const QString trimmed = Expression.trimmed();
    TqnvVariables *vars = FReport->Variables();
    if (const int index = vars->IndexOf(trimmed); index >= 0) {
        // Variables that refer to each other are expanded once each along a path.
        if (Expanding.contains(trimmed, Qt::CaseInsensitive))
            return;
        Expanding << trimmed;
        const QVariant v = vars->Items(index)->Value();
        parse(isNullOrUnset(v) ? QString() : v.toString(), Memo, DefaultDataRow, Expanding);
        // Only the current path is barred: in Total + Total the second Total is expanded as well.
        Expanding.removeLast();
        return;
    }
    TqnvDataSet *ds = nullptr;
    QString field;
    if (TqnvReport::IsDataFieldName(trimmed))
        FReport->GetDatasetAndField(trimmed, ds, field);
    if (ds)
        return;
    const qsizetype n = Expression.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Expression[i];
        // Quoted text is jumped over, so a SUM( inside it makes no item. An unclosed quote runs to
        // the end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = Expression.indexOf(c, i + 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        // The content of a bracket is parsed on its own, so (SUM(x) + 1) * 2 still yields its
        // call.
        if (c == QLatin1Char('(') || c == QLatin1Char('<')) {
            const QString open(c), close(c == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('>'));
            QString inner;
            qsizetype end = i, start = i;
            ExtractBracketed(Expression, open, close, inner, end, start);
            parse(inner, Memo, DefaultDataRow, Expanding);
            i = std::max(end, i) + 1;
            continue;
        }
        if (skipsName(c)) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && !endsWord(Expression[j]))
            ++j;
        const QString word = Expression.mid(i, j - i);
        const bool aggregate = kFunctions.contains(word.toUpper());
        if (!aggregate) {
            if (vars->IndexOf(word) >= 0)
                parse(word, Memo, DefaultDataRow, Expanding);
            i = std::max(j, i + 1);
            continue;
        }
        // The parenthesis must follow the name directly: SUM (x) is not a call, and neither is a
        // SUM( that ends the text.
        if (j >= n - 1 || Expression[j] != QLatin1Char('(')) {
            i = j;
            continue;
        }
        QString inside;
        qsizetype close = j, open = j;
        ExtractBracketed(Expression, QStringLiteral("("), QStringLiteral(")"), inside, close, open);
        QStringList args = SplitArguments(inside);
        // At most three count: a fourth makes the third replace the second.
        while (args.size() > 3) {
            // Arguments a, b, c, d become a, c; with a fifth, e, they become a, c, e.
            args[1] = args[2];
            args.remove(2, args.size() > 3 ? 2 : 1);
        }
        // The item keeps the call as written, since GetValue finds it by that text. The arguments
        // are not searched for further calls, so SUM(MAX(x)) makes one item.
        makeItem(Expression.mid(i, close - i + 1).trimmed(), args, Memo, DefaultDataRow);
        i = close + 1;
    }
}

void TqnvAggregateList::makeItem(const QString &Call, const QStringList &Args, TqnvComponent *Memo, TqnvComponent *DefaultDataRow)
{
    auto item = std::make_unique<TqnvAggregateItem>(FReport);
    const QString name = Call.left(Call.indexOf(QLatin1Char('(')));
    item->FAggregateFunction = functionOf(name);
    const bool count = item->FAggregateFunction == agCount;
    // COUNT has no expression, so its arguments begin one place earlier: COUNT(Band, 2) against
    // SUM(x, Band, 2).
    const QString bandName = Args.value(count ? 0 : 1);
    const QString flagsText = Args.value(count ? 1 : 2);
    if (!count)
        item->FExpression = Args.value(0);
    int flags = 0;
    if (!flagsText.isEmpty()) {
        bool ok = false;
        flags = flagsText.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(flagsText), QStringLiteral("EConvertError"));
    }
    // The flags add up: 1 counts rows of hidden bands, 2 keeps the total at resets, and 3 does
    // both.
    item->FCountInvisibleBands = flags & 1;
    item->FDontReset = flags & 2;
    // A band name that is not found falls back to the default row, as an empty one does.
    TqnvComponent *band = bandName.isEmpty() ? nullptr : FReport->FindObject(bandName);
    item->FDataRow = band ? band : DefaultDataRow;
    TqnvComponent *container = FScanContainer ? FScanContainer : enclosingBand(Memo);
    item->FParentContainer = container;
    item->FIsPageFooter = container && container->className() == QLatin1String("TqnvPageFooter");
    item->FOriginalName = Call;
    item->FMemoName = Memo ? Memo->name() : QString();
    item->Reset(true);
    FList.push_back(std::move(item));
}

void TqnvAggregateList::AddValue(TqnvComponent *DataRow, int VColumn) { AddCalculatedValue(DataRow, NullValue(), VColumn); }

bool TqnvAggregateList::AddCalculatedValue(TqnvComponent *DataRow, const QVariant &Value, int VColumn)
{
    bool any = false;
    for (auto &item : FList)
        if (item->FDataRow.get() == DataRow) {
            item->FVColumn = VColumn;
            item->Calc(Value);
            // True says that an item is tied to this row, even if Calc then left the value out.
            any = true;
        }
    return any;
}

void TqnvAggregateList::DeleteValue(TqnvComponent *DataRow)
{
    for (auto &item : FList)
        if (item->FDataRow.get() == DataRow)
            item->DeleteValue();
}

void TqnvAggregateList::SaveValue(TqnvComponent *DataRow)
{
    for (auto &item : FList)
        if (item->FDataRow.get() == DataRow)
            item->SaveValue();
}

void TqnvAggregateList::RestoreValue(TqnvComponent *DataRow)
{
    for (auto &item : FList)
        if (item->FDataRow.get() == DataRow)
            item->RestoreValue();
}

void TqnvAggregateList::Reset(TqnvComponent *ParentContainer)
{
    // Items are chosen by where the result is shown, so two footers over the same rows are reset
    // independently of each other.
    for (auto &item : FList)
        if (item->FParentContainer.get() == ParentContainer)
            item->Reset();
}

void TqnvAggregateList::StartKeep()
{
    for (auto &item : FList)
        item->StartKeep();
}

void TqnvAggregateList::EndKeep()
{
    for (auto &item : FList)
        item->EndKeep();
}

QVariant TqnvAggregateList::GetValue(TqnvComponent *ParentContainer, const QString &ComplexName, int VColumn)
{
    // Only case and outer spaces are forgiven: SUM(x,Band) does not find an item written SUM(x,
    // Band).
    const QString name = ComplexName.trimmed();
    for (auto &item : FList)
        if (item->FParentContainer.get() == ParentContainer && QString::compare(item->FOriginalName, name, Qt::CaseInsensitive) == 0) {
            item->FVColumn = VColumn;
            return item->Value();
        }
    // Null says that no such call is known, while a known call without rows gives 0.
    return NullValue();
}

QVariant TqnvAggregateList::GetValue(TqnvComponent *ParentContainer, int VColumn, const QString &Name, const QString &Expression,
                                     TqnvComponent *DataRow, int Flags)
{
    const int fn = kFunctions.indexOf(Name);
    const TqnvAggregateFunction function = fn >= 0 && fn < 4 ? TqnvAggregateFunction(fn) : agCount;
    const QString expr = Expression.trimmed();
    for (auto &item : FList) {
        if (item->FParentContainer.get() != ParentContainer || item->FAggregateFunction != function)
            continue;
        // COUNT items have an empty expression, so the argument must be empty to find one.
        if (QString::compare(item->FExpression, expr, Qt::CaseInsensitive) != 0)
            continue;
        if (DataRow && item->FDataRow.get() != DataRow)
            continue;
        // Both flags must agree: Flags 1 does not find an item made with 3.
        if (item->FCountInvisibleBands != bool(Flags & 1) || item->FDontReset != bool(Flags & 2))
            continue;
        item->FVColumn = VColumn;
        return item->Value();
    }
    return NullValue();
}

} // namespace tarmin::report
