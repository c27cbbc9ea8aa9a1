// The recovery copy: written while a table holds unsaved work, removed when
// the work is saved or given up, offered back after a run that did not end.
#include "RecoveryCopy.h"

#include "Window1.h"

#include "Listbox.h"
#include "ListboxModel.h"
#include "TableSteps.h"
#include "UiServices.h"
#include "WorkProgress.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace {

// The first field of every copy. restoreRecoveryCopy() refuses a file that begins with anything
// else, so a changed text makes the copies already on disk unreadable.
const QByteArray kMagic = QByteArrayLiteral("Korvane recovery copy");
// Small pieces, so that a slice ends soon after its time is up.
constexpr std::size_t kChunk = 256 * 1024;
// A slice looks at the clock and at a Cancel only when the row number reaches a multiple of this,
// so it can overrun its time by the work of up to 256 rows.
constexpr int kRowsBetweenClockReads = 256;

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool processAlive(qint64 pid)
{
    if (pid == QCoreApplication::applicationPid())
        return true;
#ifdef Q_OS_UNIX
    // kill() takes zero and negative ids as process groups, and a larger number would be cut to
    // fit pid_t, so neither may reach the call.
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    // Signal 0 is not delivered; it only asks whether the process exists. EPERM means that it does
    // but belongs to another user, so it counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    return false;
#endif
}

// Cuts at each tab and keeps empty fields: an empty line gives one empty field, so a caller may
// read field 0 without a check. The views point into the caller's text, which must outlive them.
// Fields are unescaped only after the split, since a tab inside a field is stored as a backslash
// and a t.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        // Without a further tab, npos makes substr() take the whole rest as the last field.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

} // namespace

RecoveryWriter::RecoveryWriter(const ListboxModel &table, const QString &path, QByteArray header,
                               QObject *parent)
    : QObject(parent), m_table(table), m_file(path), m_header(std::move(header))
{
}

// A commit may still run on its own thread and uses m_file, so abort() waits for it before the
// members go.
RecoveryWriter::~RecoveryWriter() { abort(); }

namespace {

// Writes `text` at `out` with tabs, line breaks and backslashes escaped; at
// most twice its length. Returns the end.
char *writeEscaped(char *out, std::string_view text) noexcept
{
    // The letter each escaped character takes after its backslash.
    static constexpr std::array<char, 256> kEscape = [] {
        std::array<char, 256> escape{};
        escape['\t'] = 't';
        escape['\n'] = 'n';
        escape['\r'] = 'r';
        escape['\\'] = '\\';
        return escape;
    }();
    for (const char c : text) {
        // The cast keeps bytes above 127, negative where char is signed, from reading in front of
        // the table. A zero entry means that the character is copied as it is, which covers the
        // bytes of multi-byte UTF-8 characters.
        if (const char letter = kEscape[static_cast<unsigned char>(c)]) {
            *out++ = '\\';
            *out++ = letter;
        } else {
            *out++ = c;
        }
    }
    return out;
}

} // namespace

void RecoveryWriter::appendEscaped(std::string &out, std::string_view text)
{
    // Grows to the worst case and then cuts back: an a, a tab and a b ask for 6 bytes and keep 4.
    // The resize can move the string, so `text` must not point into `out`.
    const std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    out.resize(std::size_t(writeEscaped(out.data() + at, text) - out.data()));
}

std::string RecoveryWriter::unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no letter after it and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        // Turns the doubled backslash back into one; an unknown letter simply loses its backslash.
        default: out += text[i]; break;
        }
    }
    return out;
}

void RecoveryWriter::appendRow(std::string &out, const ListboxModel &table, int row)
{
    // Room for the worst case first, then written in place: no check of
    // the string's capacity for each character.
    const int columns = table.columnCount();
    // One byte for the check, one for the line break and a tab before each cell: 3 columns need 5
    // bytes besides twice their text.
    std::size_t most = 2 + std::size_t(columns);
    for (int column = 0; column < columns; ++column)
        most += 2 * table.cellUtf8(row, column).size();
    const std::size_t at = out.size();
    out.resize(at + most);
    char *p = out.data() + at;
    *p++ = table.cellCheck(row, 0) ? '1' : '0';
    for (int column = 0; column < columns; ++column) {
        *p++ = '\t';
        p = writeEscaped(p, table.cellUtf8(row, column));
    }
    *p++ = '\n';
    out.resize(std::size_t(p - out.data()));
}

void RecoveryWriter::start(bool sliced)
{
    abort();
    QDir().mkpath(QFileInfo(m_file.fileName()).absolutePath());
    // If the file does not open, the writer stays idle: busy() is false and finish() returns
    // false. Unbuffered, because m_buffer already gathers the rows into larger pieces.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    // The header waits in the buffer for the first flush, so a table without rows still gets a
    // copy with its header.
    m_buffer.assign(m_header.constData(), std::size_t(m_header.size()));
    m_row = 0;
    m_busy = true;
    m_failed = false;
    if (sliced)
        scheduleSlice();
}

void RecoveryWriter::scheduleSlice()
{
    // One timer shot is pending at most. The writer is the shot's context object, so deleting the
    // writer also cancels the shot.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // While the disk syncs, look back now and then instead of spinning.
    QTimer::singleShot(m_committing ? 5 : 0, this, [this] {
        m_scheduled = false;
        if (m_committing) {
            // A wait of zero seconds only asks whether the commit is done and does not hold up the
            // event loop.
            if (m_commit.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                scheduleSlice();
                return;
            }
            m_committing = false;
            m_busy = false;
            // A future gives its result once. m_committing is already false here, so the abort()
            // below does not turn to the future again.
            if (!m_commit.get()) {
                abort();
                m_failed = true;
            }
            return;
        }
        // slice() returns true both when its time is up and when it has handed the file to the
        // commit thread. m_busy stays set in both cases, so the next shot writes more rows or
        // watches the commit. The first test catches a copy that finish() or abort() ended after
        // this shot was set.
        if (m_busy && slice(kSliceMs) && m_busy)
            scheduleSlice();
    });
}

int RecoveryWriter::rowsLeft() const
{
    // The lower bound covers a table that now has fewer rows than were already written.
    return m_busy ? std::max(m_table.rowCount() - m_row, 0) : 0;
}

bool RecoveryWriter::finish(WorkProgress *progress)
{
    // The rows are all written and the commit thread has the file: get() blocks until the move is
    // over and tells how it went.
    if (m_committing) {
        m_committing = false;
        m_busy = false;
        m_failed = !m_commit.get();
        return !m_failed;
    }
    // A negative budget switches off the clock and makes slice() commit on the calling thread,
    // which clears m_busy. With no copy under way the result is false at once.
    return m_busy && slice(-1, progress) && !m_busy;
}

bool RecoveryWriter::slice(int budgetMs, WorkProgress *progress)
{
    QElapsedTimer clock;
    clock.start();
    const auto flush = [this] {
        const char *data = m_buffer.data();
        qint64 left = qint64(m_buffer.size());
        // write() may take fewer bytes than it was given, so the rest is offered again until the
        // piece is out or an error comes.
        while (left > 0) {
            const qint64 n = m_file.write(data, left);
            if (n <= 0)
                return false;
            data += n;
            left -= n;
        }
        m_buffer.clear();
        return true;
    };
    bool ok = true;
    const int rows = m_table.rowCount();
    // m_row lives on between slices, so each one goes on at the row where the last stopped.
    while (ok && m_row < rows) {
        appendRow(m_buffer, m_table, m_row++);
        if (m_buffer.size() >= kChunk)
            ok = flush();
        // m_row has already moved on, so this holds after rows 256, 512 and so on. The progress
        // advances in the same steps: of 600 rows written from the start, 512 are reported.
        if (m_row % kRowsBetweenClockReads == 0) {
            if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
                break;
            if (progress) {
                progress->advanceLeadIn(kRowsBetweenClockReads);
                // A Cancel leaves from here by an exception, past the error handling below. m_busy
                // stays set, and by that settlePassCopies() knows the copy as unfinished.
                progress->check();
            }
        }
    }
    // Tests the row again instead of relying on how the loop ended, since the time can run out
    // exactly at the last row.
    if (ok && m_row >= rows) {
        ok = flush();
        if (ok && budgetMs >= 0) {
            // The move into place waits for the disk to hold the whole copy:
            // off the thread that takes the user's keys. Nothing touches the
            // file meanwhile.
            m_committing = true;
            m_commit = std::async(std::launch::async, [this] {
                QElapsedTimer commit;
                commit.start();
                const bool done = m_file.commit();
                // A writer has one commit running at a time, so the load and the store need not be
                // a single atomic step.
                commitNs.store(std::max(commitNs.load(), std::int64_t(commit.nsecsElapsed())));
                return done;
            });
        } else if (ok) {
            ok = m_file.commit();
            m_busy = false;
        }
    }
    longestSliceNs = std::max(longestSliceNs, std::int64_t(clock.nsecsElapsed()));
    if (!ok) {
        // A full disk or a size limit: this copy is given up, the last stays.
        abort();
        m_failed = true;
        return false;
    }
    return true;
}

void RecoveryWriter::abort()
{
    // A commit under way cannot be called back. Without the wait, the calls below would use m_file
    // at the same time as the other thread.
    if (m_committing) {
        m_commit.wait();  // the copy is complete by now; it stays
        m_committing = false;
        m_busy = false;
    }
    if (m_busy)
        m_file.cancelWriting();
    if (m_file.isOpen())
        m_file.commit();  // after cancelWriting this only closes and removes the temporary file
    m_busy = false;
    m_buffer.clear();
}

QString Window1::recoveryFile(TableId table) const
{
    // The process id keeps programs running side by side from sharing a file. Process 1234 writes
    // the entry table to "recovery-1234-table.tsv"; offerRecovery() splits that name at its
    // hyphens, so the two must agree on its form.
    return QDir(recoveryFolder())
        .filePath(QStringLiteral("recovery-%1-%2.tsv")
                      .arg(QCoreApplication::applicationPid())
                      .arg(table == TableId::Parsed ? QStringLiteral("parsed")
                                                    : QStringLiteral("table")));
}

// Looks after the copies of both tables in one call. Without `now` a due copy is only begun and
// goes on in slices. With `now` it is complete on return, unless `inPass` is set too: then the
// writer is noted in m_passCopies, and finishPassCopies() writes its rows.
void Window1::writeRecoveryCopies(bool now, bool inPass)
{
    bool pending = false;
    for (const TableId t : {TableId::Entry, TableId::Parsed}) {
        const std::size_t i = std::size_t(t);
        // The writer goes before the file: a commit still running could otherwise put the copy
        // back after its removal.
        if (!hasUnsavedWork(t)) {
            delete std::exchange(m_writers[i], nullptr);
            m_copyDue[i] = false;
            QFile::remove(recoveryFile(t));
            continue;
        }
        pending = true;
        // A copy the disk refused is tried again at the next tick, while
        // the last complete one stays.
        if (m_writers[i] && m_writers[i]->failed())
            m_copyDue[i] = true;
        // A copy under way is left to end, and m_copyDue keeps its value so that a newer one can
        // follow. With `now` it is not waited for: if the table is due, the writer is replaced
        // below.
        if (m_writers[i] && m_writers[i]->busy()) {
            if (!now)
                continue;  // due again when it is done
        }
        if (!m_copyDue[i])
            continue;
        m_copyDue[i] = false;

        // What the rows need to be the table again.
        QByteArray header = kMagic;
        const ListboxModel &model = *tableModel(t);
        const bool parsed = t == TableId::Parsed;
        // With the magic text the line has eight fields: table, datum index, LL or UTM, column
        // count, five column numbers, header flag and name. restoreRecoveryCopy() reads them by
        // position and refuses any other count, so both places must change together.
        header += parsed ? "\tparsed" : "\ttable";
        header += '\t' + QByteArray::number(PopupMenu1->currentIndex());
        header += RadioButton1->isChecked() ? "\tLL" : "\tUTM";
        header += '\t' + QByteArray::number(model.columnCount());
        header += '\t';
        // Entries 1 to 5 share one field, such as "2,3,4,5,6"; entry 0 is not written.
        for (int k = 1; k <= 5; ++k)
            header += QByteArray::number(locColumns[std::size_t(k)]) + (k < 5 ? "," : "");
        header += hasHeaderLine ? "\t1\t" : "\t0\t";
        std::string text;
        // A raw tab or line break in the name would add a field or end the line early.
        RecoveryWriter::appendEscaped(text, (parsed ? m_parsedName : m_documentName).toStdString());
        header += QByteArray::fromStdString(text) + '\n';
        text.clear();
        for (int c = 0; c < model.columnCount(); ++c) {
            if (c > 0)
                text += '\t';
            RecoveryWriter::appendEscaped(text, model.heading(c).toStdString());
        }
        header += QByteArray::fromStdString(text) + '\n';

        // Deleting the old writer drops its unfinished copy or waits out its commit, so an older
        // copy cannot land on top of the new one.
        delete std::exchange(m_writers[i], nullptr);
        m_writers[i] = new RecoveryWriter(model, recoveryFile(t), header, this);
        m_writers[i]->start(!now);
        if (now && inPass)
            m_passCopies.push_back(i);
        else if (now)
            m_writers[i]->finish();
    }
    if (!pending)
        recoveryTimer->stop();
}

void Window1::dropRecoveryCopies()
{
    // As in writeRecoveryCopies(), each writer is gone before its file is removed, but here
    // unsaved work makes no difference.
    for (const TableId t : {TableId::Entry, TableId::Parsed}) {
        delete std::exchange(m_writers[std::size_t(t)], nullptr);
        m_copyDue[std::size_t(t)] = false;
        QFile::remove(recoveryFile(t));
    }
    recoveryTimer->stop();
}

void Window1::finishPassCopies(WorkProgress &progress)
{
    // The rows of all noted copies are added up before the first is written, so the lead-in has
    // its full length from the start. m_passCopies is left as it is, because settlePassCopies()
    // still needs it, also after a Cancel.
    std::int64_t rows = 0;
    for (const std::size_t i : m_passCopies)
        if (m_writers[i])
            rows += m_writers[i]->rowsLeft();
    progress.setLeadIn(rows);
    for (const std::size_t i : m_passCopies)
        if (m_writers[i])
            m_writers[i]->finish(&progress);
}

void Window1::settlePassCopies(bool writeRest)
{
    for (const std::size_t i : std::exchange(m_passCopies, {})) {
        RecoveryWriter *writer = m_writers[i];
        // A finished copy is no longer busy. Nor is one given up on an error; failed() makes that
        // one due again in writeRecoveryCopies().
        if (!writer || !writer->busy())
            continue;
        // The rest is written here and now without a progress, so no Cancel can stop it.
        if (writeRest && writer->finish())
            continue;
        // Stopped by a Cancel or a full disk: the last copy stays, and the
        // table is due for a new one.
        delete std::exchange(m_writers[i], nullptr);
        m_copyDue[i] = true;
        if (!recoveryTimer->isActive())
            recoveryTimer->start();
    }
}

void Window1::offerRecovery()
{
    QDir folder(recoveryFolder());
    QFileInfoList left;
    for (const QFileInfo &file :
         folder.entryInfoList({QStringLiteral("recovery-*.tsv")}, QDir::Files, QDir::Time | QDir::Reversed)) {
        // "recovery-1234-table" gives three parts with the process id in the middle. With another
        // count of parts, or a middle that is no number, `number` stays false and the file is left
        // alone.
        const QStringList parts = file.completeBaseName().split(QLatin1Char('-'));
        bool number = false;
        const qint64 pid = parts.size() == 3 ? parts[1].toLongLong(&number) : 0;
        if (number && !processAlive(pid))
            left << file;
    }
    if (left.isEmpty())
        return;
    if (UiServices::instance().question(
            QStringLiteral("Korvane was closed with unsaved points. Restore them?"))) {
        // Oldest first: the newest copy of each table is the one that stays.
        for (const QFileInfo &file : left)
            restoreRecoveryCopy(file.absoluteFilePath());
        writeRecoveryCopies(true);  // this run's own copy, before the old ones go
    }
    // Reached after a No as well, so the same files are not offered again.
    for (const QFileInfo &file : left)
        QFile::remove(file.absoluteFilePath());
}

bool Window1::restoreRecoveryCopy(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // `text` and the views cut from it point into `bytes`, which must live until the last row is
    // read.
    std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    // Line breaks inside fields are escaped, so a raw one ends a line. A last line without a break
    // takes all that is left, and at the end of the text the result is an empty line.
    const auto nextLine = [&text] {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        return line;
    };
    const std::vector<std::string_view> head = splitTabs(nextLine());
    // Tested before the table is touched, so a file of another form changes nothing.
    if (head.size() != 8 || head[0] != kMagic.toStdString())
        return false;
    const bool parsed = head[1] == "parsed";
    const TableId table = parsed ? TableId::Parsed : TableId::Entry;
    // A view has no terminating zero, hence the copy into a QByteArray. Text that is no number
    // gives 0, and the clamp bounds the columns a damaged file can ask for.
    const int columns = std::clamp(QByteArray(head[4].data(), qsizetype(head[4].size())).toInt(), 0, 1000);
    const std::vector<std::string_view> headings = splitTabs(nextLine());

    ListboxModel &model = *tableModel(table);
    {
        RowStore none;
        model.swapRows(none);
        const ListboxModel::Batch batch(model);
        // Only the Parsed File table takes its columns from the copy. The entry table keeps its
        // own, and cells beyond them are dropped below.
        if (parsed) {
            model.setColumns(columns);
            for (int c = 0; c < columns && c < int(headings.size()); ++c)
                model.setHeading(c, QString::fromStdString(RecoveryWriter::unescaped(headings[std::size_t(c)])));
            model.setColumnType(0, ListboxModel::ColumnType::CheckBox);
            const QList<QByteArray> numbers = QByteArray(head[5].data(), qsizetype(head[5].size())).split(',');
            // Position 0 of the list goes back to entry 1, as the header was written; a number
            // beyond the columns is cut to the column count.
            for (int n = 0; n < 5 && n < numbers.size(); ++n)
                locColumns[std::size_t(n + 1)] = std::clamp(numbers[n].toLongLong(), 0LL, qint64(columns));
            hasHeaderLine = head[6] == "1";
            m_parsedName = QString::fromStdString(RecoveryWriter::unescaped(head[7]));
        }
        std::vector<std::string> cells;
        std::vector<std::string_view> views;
        while (!text.empty()) {
            const std::vector<std::string_view> fields = splitTabs(nextLine());
            const int row = model.rowCount();
            model.appendRow();
            cells.clear();
            // Field 0 is the check, so field 1 belongs to column 0. A short line fills only the
            // first cells, and surplus fields are ignored.
            for (std::size_t f = 1; f < fields.size() && f <= std::size_t(model.columnCount()); ++f)
                cells.push_back(RecoveryWriter::unescaped(fields[f]));
            // The views point into the strings of `cells`, so they are made after the last
            // push_back, which may move those strings.
            views.assign(cells.begin(), cells.end());
            if (!views.empty())
                model.setCellsUtf8(row, 0, views);
            model.setCellCheck(row, 0, fields[0] == "1");
        }
    }
    if (parsed) {
        // The copy holds no widths, so the table gets fixed ones: three columns give "60,80,80".
        QStringList widths{QStringLiteral("60")};
        for (int c = 1; c < columns; ++c)
            widths << QStringLiteral("80");
        Listbox2->setColumnWidths(widths.join(QLatin1Char(',')));
    } else {
        Korvane::npts = model.rowCount();
        const int datum = QByteArray(head[2].data(), qsizetype(head[2].size())).toInt();
        // An index outside the list leaves the present datum in force. The signals are blocked
        // while the box changes, and the core is told directly.
        if (datum >= 0 && datum < PopupMenu1->count()) {
            const QSignalBlocker quiet(PopupMenu1);
            PopupMenu1->setCurrentIndex(datum);
            Korvane::selectDatum(datum);
            m_datumShown = datum;
        }
        (head[3] == "UTM" ? RadioButton2 : RadioButton1)->setChecked(true);
        m_documentName = QString::fromStdString(RecoveryWriter::unescaped(head[7]));
    }
    // Unsaved until the user saves it.
    m_savedIndex[std::size_t(table)] = -1;
    tableChanged(table);
    return true;
}
