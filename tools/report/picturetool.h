#pragma once
// The picture formats of `picture info|decode`: each recognises its files by their first bytes
// and reads them the way a report picture does. A format is one PictureTool and one row in
// cmd_picture.cpp's table.
#include <QImage>
#include <QIODevice>
#include <QStringList>
#include <QTextStream>

struct PictureTool {
    const char *name;
    // Looks at the first bytes only and leaves the position where it was.
    bool (*recognises)(QIODevice &file);
    // The picture's properties as "key: value" lines; raises when the file cannot be read.
    void (*info)(QIODevice &file, QTextStream &out);
    // The picture as a report draws it at its own size, transparent where it is.
    QImage (*decode)(QIODevice &file);
};

extern const PictureTool kGifPictureTool;

// Whether `picture` with these arguments draws text or vectors, which need the GUI application's
// fonts: a raster picture read or decoded without --png needs neither, nor the report's set-up.
bool pictureNeedsGui(const QStringList &args);
