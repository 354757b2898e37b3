/*
 * Keeps growable, sortable arrays of doubles, one kind with an object pointer beside each value,
 * and numbers pictures by the digest of their saved bytes. The vectors are as long as the
 * capacity, not the count. The object list extends the steps that resize, open, delete or swap
 * slots, so that values and objects stay paired. The picture map either looks up digests or just
 * counts.
 */
#include "report/engine/storage.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/base/md5.h"

#include <QBuffer>
#include <cstring>

namespace tarmin::report::storage {

namespace {

// Capacity steps: small arrays by 4, middle ones by 16, large ones by a quarter.
int grownCapacity(int capacity)
{
    // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
    if (capacity > 64)
        return capacity + capacity / 4;
    if (capacity < 9)
        return capacity + 4;
    return capacity + 16;
}

double emptySlot(bool zero)
{
    double v;
    std::memset(&v, zero ? 0 : 0xFF, sizeof v);
    return v;
}

} // namespace

TqnvArray::~TqnvArray() = default;

void TqnvArray::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        throw Exception(QStringLiteral("Index out of bounds (qnvStorage)"), QStringLiteral("EAssertionFailed"));
}

// Quicksort that moves elements only through Exchange, so a class with parallel data keeps it
// paired. Equal elements may change their order. An empty range such as 0 to -1 returns before the
// index checks.
void TqnvArray::Sort(const TqnvArrayCompare &Compare, int Min, int Max)
{
    if (Min >= Max)
        return;
    CheckIndex(Min);
    CheckIndex(Max);
    // The pivot is a copy: exchanges move the item it came from.
    QByteArray pivot(ItemSize(), Qt::Uninitialized);
    std::memcpy(pivot.data(), Item((Min + Max) / 2), size_t(ItemSize()));
    int i = Min, j = Max;
    while (i <= j) {
        // Both scans stop at elements equal to the pivot, which keeps them inside the range. For
        // 3, 1, 2 the pivot is 1: 3 and 1 swap, i and j end at 1 and 0, and only 3, 2 is left to
        // sort.
        while (Compare(Item(i), pivot.constData()) < 0)
            ++i;
        while (Compare(pivot.constData(), Item(j)) < 0)
            --j;
        if (i <= j) {
            if (i != j)
                Exchange(i, j);
            ++i;
            --j;
        }
    }
    if (Min < j)
        Sort(Compare, Min, j);
    if (i < Max)
        Sort(Compare, i, Max);
}

void TqnvBaseArray::Grow()
{
    SetCapacity(grownCapacity(FCapacity));
}

void TqnvExtArrayBase::Append(double Value)
{
    if (FCapacity < FCount + 1)
        Grow();
    // SetItem checks the index against the count, so the count goes up first.
    ++FCount;
    SetItem(FCount - 1, Value);
}

void TqnvExtArrayBase::Insert(int Index, double Value)
{
    // Index has to name an existing element; a value for the end, or for an empty array, goes
    // through Append.
    CheckIndex(Index);
    if (FCapacity < FCount + 1)
        Grow();
    OpenSlot(Index);
    SetItem(Index, Value);
}

void TqnvExtArrayBase::OpenSlot(int)
{
    ++FCount;
}

void TqnvExtArray::SetCapacity(int Value)
{
    Value = std::max(0, Value);
    FArray.resize(size_t(Value), emptySlot(FZero));
    FCapacity = Value;
    // Shrinking cuts elements off: with 10 elements, a capacity of 6 leaves 6.
    FCount = std::min(FCount, FCapacity);
}

void TqnvExtArray::SetCount(int Value)
{
    Value = std::max(0, Value);
    if (Value > FCapacity)
        SetCapacity(Value);
    // Lowering the count leaves the old values in their slots, and raising it again brings them
    // back.
    FCount = Value;
}

void *TqnvExtArray::Item(int Index)
{
    CheckIndex(Index);
    return &FArray[size_t(Index)];
}

void TqnvExtArray::Clear()
{
    FCount = 0;
    SetCapacity(0);
}

void TqnvExtArray::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FArray[size_t(Index1)], FArray[size_t(Index2)]);
}

void TqnvExtArray::Delete(int Index)
{
    CheckIndex(Index);
    FArray.erase(FArray.begin() + Index);
    // A fresh slot at the end keeps the vector as long as the capacity.
    FArray.push_back(emptySlot(FZero));
    --FCount;
}

double TqnvExtArray::GetItem(int Index) const
{
    CheckIndex(Index);
    return FArray[size_t(Index)];
}

void TqnvExtArray::SetItem(int Index, double Value)
{
    CheckIndex(Index);
    FArray[size_t(Index)] = Value;
}

void TqnvExtArray::OpenSlot(int Index)
{
    FArray.insert(FArray.begin() + Index, emptySlot(FZero));
    // The last slot is dropped to keep the length, so it must be unused; Insert grows a full array
    // first.
    FArray.pop_back();
    ++FCount;
}

TqnvExtendedObjectList::~TqnvExtendedObjectList()
{
    TqnvExtendedObjectList::Clear();
}

void TqnvExtendedObjectList::SetCapacity(int Value)
{
    TqnvExtArray::SetCapacity(Value);
    FObjectList.resize(size_t(FCapacity), nullptr);
}

void TqnvExtendedObjectList::OpenSlot(int Index)
{
    TqnvExtArray::OpenSlot(Index);
    FObjectList.insert(FObjectList.begin() + Index, nullptr);
    FObjectList.pop_back();
}

void TqnvExtendedObjectList::AppendObject(double Value, Object *aObject)
{
    Append(Value);
    FObjectList[size_t(FCount - 1)] = aObject;
}

void TqnvExtendedObjectList::InsertObject(int Index, double Value, Object *aObject)
{
    // Insert rejects index 0 in an empty list, so the first object is appended whatever Index
    // says.
    if (FCount == 0) {
        AppendObject(Value, aObject);
        return;
    }
    Insert(Index, Value);
    FObjectList[size_t(Index)] = aObject;
}

Object *TqnvExtendedObjectList::GetObject(int Index) const
{
    CheckIndex(Index);
    return FObjectList[size_t(Index)];
}

void TqnvExtendedObjectList::SetObject(int Index, Object *Value)
{
    CheckIndex(Index);
    FObjectList[size_t(Index)] = Value;
}

void TqnvExtendedObjectList::SortList()
{
    Sort(
        [](const void *a, const void *b) {
            // Compares in hundredths: 1.001 and 1.004 both give 100 and count as equal.
            const int64_t x = roundToInt64(*static_cast<const double *>(a) * 100);
            const int64_t y = roundToInt64(*static_cast<const double *>(b) * 100);
            return x < y ? -1 : x > y ? 1 : 0;
        },
        0, FCount - 1);
}

void TqnvExtendedObjectList::Clear()
{
    // Has to come before the base Clear, which sets the count to 0 and would leave nothing to
    // delete.
    if (FFreeObjects)
        for (int i = 0; i < FCount; ++i)
            delete FObjectList[size_t(i)];
    FObjectList.assign(FObjectList.size(), nullptr);
    TqnvExtArray::Clear();
    FObjectList.clear();
}

void TqnvExtendedObjectList::Delete(int Index)
{
    TqnvExtArray::Delete(Index);
    FObjectList.erase(FObjectList.begin() + Index);
    FObjectList.push_back(nullptr);
}

void TqnvExtendedObjectList::Exchange(int Index1, int Index2)
{
    TqnvExtArray::Exchange(Index1, Index2);
    std::swap(FObjectList[size_t(Index1)], FObjectList[size_t(Index2)]);
}

void TqnvDataHashMap::Clear()
{
    ListKeys.clear();
    ListValues.clear();
}

void TqnvDataHashMap::AddPicture(const QString &md5s, int i1)
{
    // The first value stored for a digest stays.
    if (FindPicture(md5s) >= 0)
        return;
    ListKeys.append(md5s);
    ListValues.append(i1);
}

int TqnvDataHashMap::FindPicture(const QString &md5s) const
{
    for (qsizetype i = 0; i < ListKeys.size(); ++i)
        if (ListKeys[i].compare(md5s, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TqnvDataHashMap::GetData(int ind) const
{
    return ind >= 0 && ind < ListValues.size() ? ListValues[ind] : -1;
}

TqnvPictureHashMap::TqnvPictureHashMap(bool RealHash)
{
    SetRealHash(RealHash);
}

TqnvPictureHashMap::~TqnvPictureHashMap()
{
    delete FqnvDataHashMap;
}

void TqnvPictureHashMap::SetRealHash(bool Value)
{
    FRealHash = Value;
    delete FqnvDataHashMap;
    // The map exists exactly while FRealHash is set, which FindOrAddGraphic relies on. Each call
    // drops the digests known so far.
    FqnvDataHashMap = Value ? new TqnvDataHashMap : nullptr;
}

int TqnvPictureHashMap::FindOrAddGraphic(const std::function<void(QIODevice &)> &SaveGraphic,
                                         TPictureHashMapResultType ResultType, int IntData)
{
    // Without digests each call counts as a new picture and gets the next number, whatever
    // ResultType and IntData say.
    if (!FRealHash) {
        FIsLastNew = true;
        return FCount++;
    }
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    SaveGraphic(stream);
    stream.seek(0);
    const QString digest = StreamMD5Hex(stream);
    const int index = FqnvDataHashMap->FindPicture(digest);
    if (index < 0) {
        FIsLastNew = true;
        // Taken before the add, the count is the index the new picture gets: 2 when two are known.
        const int result = ResultType == phmData ? IntData : FqnvDataHashMap->Count();
        FqnvDataHashMap->AddPicture(digest, IntData);
        return result;
    }
    FIsLastNew = false;
    // IntData is ignored for a known picture: stored with 7 and offered again with 9, it gives 7
    // for phmData.
    return ResultType == phmData ? FqnvDataHashMap->GetData(index) : index;
}

} // namespace tarmin::report::storage
