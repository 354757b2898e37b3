#pragma once
// What an object writes to a stream, as bytes: the saved form of a template, a report, prepared
// pages or a document, for tests that compare or reload it.
#include <QBuffer>
#include <QByteArray>

namespace tarmin::test {

template <class Saveable>
QByteArray savedBytes(Saveable &object)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    object.SaveToStream(buffer);
    return buffer.data();
}

} // namespace tarmin::test
