/*
 * Describes plain text files once, on the first call; later calls return the same object, its
 * endings already split into a list.
 */
#include "FileTypes1.h"

const FileType &FileTypes1::Text()
{
    static const FileType text{
        QStringLiteral("text/plain"),
        QStringLiteral(".txt;.asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;"
                       ".mak;.text")
            .split(QLatin1Char(';')),
        QStringLiteral("TEXT"),
        QStringLiteral("????"),
        QStringLiteral("public.text"),
        QString(),
    };
    return text;
}
