// Readable GoogleTest output for Qt values: one PrintTo for every test
// program (gtest finds them by argument-dependent lookup in Qt's namespace,
// which is the global one).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    }
    *os << '}';
}

inline void PrintTo(const QList<QByteArray>& lines, std::ostream* os)
{
    *os << '{';
    for (const QByteArray& line : lines) {
        *os << " \"" << line.toStdString() << '"';
    }
    *os << " }";
}

inline void PrintTo(const QPoint& p, std::ostream* os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}
