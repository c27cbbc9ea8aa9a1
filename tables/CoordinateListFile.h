// File > Open's way from a file to rows, shared by the program and
// korvane-convert so that both read a list alike and name the same lines:
// bytes -> decoded text -> header layout or refusal -> rows (readDataLines).
#pragma once

#include "CoordinateList.h"
#include "CoordinateListReader.h"

#include <QByteArray>
#include <QString>

namespace CoordinateList {

// The whole of a file, or why it could not be read.
struct WholeFile {
    QByteArray bytes;
    QString error;  // "The file "PATH" could not be read: REASON"; empty when read
    bool ok() const { return error.isEmpty(); }
};
WholeFile readWholeFile(const QString &path);

// A list decoded, its header recognised and its data lines ready to read.
class ListText {
public:
    explicit ListText(QByteArray bytes);

    const HeaderLayout &layout() const noexcept { return m_layout; }
    // The first line names neither layout, or names columns parted by commas
    // or semicolons (a spreadsheet's CSV), so the file is no coordinate list
    // (an empty or blank file is an empty list, not a refusal).
    bool refused() const noexcept { return m_refused; }
    // The lines after the header, and the state reading starts from.
    LineSplitter dataLines() const noexcept { return LineSplitter(m_data); }
    ReadState startState() const noexcept { return ReadState{}; }

private:
    QByteArray m_text;  // UTF-8
    std::string_view m_data;
    HeaderLayout m_layout;
    bool m_refused = false;
};

// "NAME" does not start with a coordinate list header. Import it as a table?
QString importInsteadQuestion(const QString &fileName);
// What korvane-convert says of such a file.
inline constexpr const char *kNoListHeader = "does not start with a coordinate list header";

} // namespace CoordinateList
