// One coordinate list converted as File > Open reads it and a save writes it.
#pragma once

#include "ListboxModel.h"
#include "Options.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace Cli {

class Converter {
public:
    enum Result { Converted, LinesFailed, Refused };

    // Selects the datum and installs the core's message handler, which names
    // the file and line of every message on standard error.
    explicit Converter(const Options &options);
    ~Converter();
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Reads `bytes`, the whole of the list shown as `name` in messages, and
    // writes the output layout's header and lines to `out`. Refused: nothing
    // was written and refusal() says why.
    Result convert(const QString &name, QByteArray bytes, QIODevice &out);
    QString refusal() const { return m_refusal; }

private:
    const Options &m_options;
    ListboxModel m_table;  // the entry table, a part of the list at a time
    QByteArray m_name;     // of the list being read, for messages
    bool m_failed = false; // the core reported on a line of this list
    std::int64_t m_line = 0;  // number in the file of the line being read
    QString m_refusal;
};

} // namespace Cli
