#pragma once
// Small containers of preparation: growable arrays of fixed-size items with the engine's own
// quicksort (the order of equal keys is part of the result), a list of float keys with
// objects, and the digest maps that find pictures already stored.
#include "common/classinfo.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QStringList>
#include <functional>
#include <vector>

// The unit has its own namespace: the report variables have a class of the same name
// (`TqnvArray` of the script-visible associative arrays) and the two must not meet.
namespace tarmin::report::storage {

// Compares two items given by address: negative, 0 or positive.
using TqnvArrayCompare = std::function<int(const void *, const void *)>;

class TqnvArray {
public:
    virtual ~TqnvArray();
    virtual bool GetZero() const = 0;
    virtual void SetZero(bool Value) = 0;
    virtual int ItemSize() const = 0;
    virtual int GetCount() const = 0;
    virtual void SetCount(int Value) = 0;
    // Address of item `Index`.
    virtual void *Item(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Sort(const TqnvArrayCompare &Compare, int Min, int Max);

    int Count() const { return GetCount(); }
    bool Zero() const { return GetZero(); }

protected:
    // Every indexed access checks its index: "Index out of bounds" otherwise.
    void CheckIndex(int Index) const;
};

class TqnvBaseArray : public TqnvArray {
public:
    int GetCount() const override { return FCount; }
    int Capacity() const { return FCapacity; }

protected:
    virtual void Grow();
    virtual void SetCapacity(int Value) = 0;

    int FCapacity = 0;
    bool FSorted = false;
    int FCount = 0;
};

// Items are floats (the report's extended numbers).
class TqnvExtArrayBase : public TqnvBaseArray {
public:
    int ItemSize() const override { return int(sizeof(double)); }
    virtual double GetItem(int Index) const = 0;
    virtual void SetItem(int Index, double Value) = 0;
    void Append(double Value);
    void Insert(int Index, double Value);

protected:
    // Opens a slot at Index (moving the rest up), after the capacity has room.
    virtual void OpenSlot(int Index);
};

class TqnvExtArray : public TqnvExtArrayBase {
public:
    bool GetZero() const override { return FZero; }
    void SetZero(bool Value) override { FZero = Value; }
    void SetCount(int Value) override;
    void *Item(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    void Delete(int Index) override;
    double GetItem(int Index) const override;
    void SetItem(int Index, double Value) override;

protected:
    void SetCapacity(int Value) override;
    void OpenSlot(int Index) override;

    std::vector<double> FArray; // FCapacity slots
    bool FZero = false;
};

// Float keys (positions) with an object each; the objects move with their keys.
class TqnvExtendedObjectList : public TqnvExtArray {
public:
    ~TqnvExtendedObjectList() override;
    bool FreeObjects() const { return FFreeObjects; }
    void SetFreeObjects(bool Value) { FFreeObjects = Value; }

    void AppendObject(double Value, Object *aObject);
    void InsertObject(int Index, double Value, Object *aObject);
    Object *GetObject(int Index) const;
    void SetObject(int Index, Object *Value);
    // Sorts by key, keys equal to a hundredth of a pixel counting as equal.
    void SortList();
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;

protected:
    void SetCapacity(int Value) override;
    void OpenSlot(int Index) override;

private:
    std::vector<Object *> FObjectList;
    bool FFreeObjects = false;
};

// Digest text -> value, in insertion order; digests compare without regard to case.
class TqnvDataHashMap {
public:
    int Count() const { return int(ListKeys.size()); }
    void Clear();
    void AddPicture(const QString &md5s, int i1 = -1);
    int FindPicture(const QString &md5s) const;
    int GetData(int ind) const;

private:
    QStringList ListKeys;
    QList<int> ListValues;
};

enum TPictureHashMapResultType : int { phmIndex = 0, phmData = 1 };

// Finds a picture stored before by the digest of its stream (digest mode), or counts every
// picture as new (counter mode).
class TqnvPictureHashMap {
public:
    explicit TqnvPictureHashMap(bool RealHash);
    ~TqnvPictureHashMap();

    bool RealHash() const { return FRealHash; }
    void SetRealHash(bool Value);
    // `SaveGraphic` writes the graphic as it is stored into the stream given to it.
    int FindOrAddGraphic(const std::function<void(QIODevice &)> &SaveGraphic, TPictureHashMapResultType ResultType,
                         int IntData);
    bool IsLastNew() const { return FIsLastNew; }

private:
    TqnvDataHashMap *FqnvDataHashMap = nullptr;
    bool FIsLastNew = false;
    int FCount = 0;
    bool FRealHash = false;
};

} // namespace tarmin::report::storage
