// korvane-convert: File > Open and the saves of Korvane, from the command line.
#include "Converter.h"
#include "Options.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void printError(const QString &text)
{
    const QByteArray line = "korvane-convert: " + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

// The whole of a file, or of standard input for "-"; false with the reason.
bool readInput(const QString &name, QByteArray &bytes, QString &reason)
{
    const bool standardInput = name == u"-";
    const int fd = standardInput ? STDIN_FILENO : ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    qsizetype chunk = 1 << 20;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        chunk = qsizetype(info.st_size) + 1;  // one read and one to see the end

    bytes.clear();
    bool ok = true;
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + chunk);
        const ssize_t got = ::read(fd, bytes.data() + used, std::size_t(chunk));
        if (got < 0 && errno == EINTR) {
            bytes.resize(used);
            continue;
        }
        if (got <= 0) {
            bytes.resize(used);
            if (got < 0) {
                reason = QString::fromLocal8Bit(std::strerror(errno));
                ok = false;
            }
            break;
        }
        bytes.resize(used + got);
    }
    if (!standardInput)
        ::close(fd);
    return ok;
}

bool writeAll(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size())
        && std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Cli;

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const ParseResult parsed = parseArguments(arguments);
    switch (parsed.action) {
    case ParseResult::Run:
        break;
    case ParseResult::Help:
    case ParseResult::Version:
        if (!writeAll(stdout, parsed.action == ParseResult::Help ? helpText() : versionText())) {
            printError(QStringLiteral("write error: ") + QString::fromLocal8Bit(std::strerror(errno)));
            return kTrouble;
        }
        return kAllConverted;
    case ParseResult::Error:
        printError(parsed.error);
        std::fputs("Try 'korvane-convert --help' for more information.\n", stderr);
        return kTrouble;
    }
    const Options &options = parsed.options;

    // The output file is written beside its target and moved over it only
    // once complete, so a failed run leaves an existing file as it was.
    std::unique_ptr<QFileDevice> out;
    if (options.outputFile.isEmpty()) {
        auto file = std::make_unique<QFile>();
        if (!file->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            printError(QStringLiteral("standard output: ") + file->errorString());
            return kTrouble;
        }
        out = std::move(file);
    } else {
        auto file = std::make_unique<QSaveFile>(options.outputFile);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            printError(options.outputFile + QStringLiteral(": ") + file->errorString());
            return kTrouble;
        }
        out = std::move(file);
    }
    const auto writeFailed = [&] {
        if (options.outputFile.isEmpty())
            printError(QStringLiteral("write error: ") + out->errorString());
        else
            printError(options.outputFile + QStringLiteral(": ") + out->errorString());
        return kTrouble;
    };

    Converter converter(options);
    int status = kAllConverted;
    for (const QString &name : options.files) {
        const QString shown = name == u"-" ? QStringLiteral("(standard input)") : name;
        QByteArray bytes;
        QString reason;
        if (!readInput(name, bytes, reason)) {
            printError(shown + QStringLiteral(": ") + reason);
            status = kTrouble;
            continue;
        }
        const Converter::Result result = converter.convert(shown, std::move(bytes), *out);
        if (result == Converter::Refused) {
            printError(shown + QStringLiteral(": ") + converter.refusal());
            status = kTrouble;
        } else if (result == Converter::LinesFailed && status == kAllConverted) {
            status = kLinesFailed;
        }
        if (out->error() != QFileDevice::NoError)
            return writeFailed();
    }

    if (auto *file = dynamic_cast<QSaveFile *>(out.get())) {
        // Nothing replaces the file unless every input was read.
        if (status == kTrouble)
            file->cancelWriting();
        else if (!file->commit())
            return writeFailed();
    }
    return status;
}
