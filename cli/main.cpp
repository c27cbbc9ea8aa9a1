// korvane-convert: File > Open and the saves of Korvane, from the command line.
#include "Converter.h"
#include "Options.h"
#include "SaveFile.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void printError(const QString &text)
{
    const QByteArray line = "korvane-convert: " + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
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
#ifdef SIGXFSZ
    // Past a file size limit a write must fail with its reason, as in the
    // GUI, not end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

#ifdef M_MMAP_THRESHOLD
    // Each piece of the input takes and gives back buffers of a megabyte or
    // two; kept in the heap, they are reused instead of being mapped and
    // faulted in afresh for every piece.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif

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

    // A file is written beside its target and moved over it only once
    // complete, so a failed run leaves an existing file as it was; a pipe or
    // device named by -o is written into as standard output is.
    QFile standardOutput;
    std::unique_ptr<SaveFile> saveFile;
    QIODevice *out = &standardOutput;
    if (options.outputFile.isEmpty()) {
        if (!standardOutput.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            printError(QStringLiteral("standard output: ") + standardOutput.errorString());
            return kTrouble;
        }
    } else {
        saveFile = std::make_unique<SaveFile>(options.outputFile);
        if (!saveFile->open()) {
            printError(options.outputFile + QStringLiteral(": ") + saveFile->errorString());
            return kTrouble;
        }
        out = &saveFile->device();
    }
    const auto writeFailed = [&] {
        if (saveFile) {
            printError(options.outputFile + QStringLiteral(": ") + saveFile->errorString());
            saveFile->cancel();
        } else {
            printError(QStringLiteral("write error: ") + out->errorString());
        }
        return kTrouble;
    };

    Converter converter(options);
    int status = kAllConverted;
    for (const QString &name : options.files) {
        const bool standardInput = name == u"-";
        const QString shown = standardInput ? QStringLiteral("(standard input)") : name;
        int fd = STDIN_FILENO;
        if (!standardInput) {
            do {
                fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                printError(shown + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
                status = kTrouble;
                continue;
            }
        }
        const Converter::Result result = converter.convert(shown, fd, *out);
        if (!standardInput)
            ::close(fd);
        switch (result) {
        case Converter::Converted:
            break;
        case Converter::LinesFailed:
            if (status == kAllConverted)
                status = kLinesFailed;
            break;
        case Converter::Refused: {
            // A line's own refusal names its file and line already.
            const QString refusal = converter.refusal();
            if (refusal.startsWith(shown + QLatin1Char(':')))
                std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
            else
                printError(shown + QStringLiteral(": ") + refusal);
            status = kTrouble;
            break;
        }
        case Converter::WriteFailed:
            return writeFailed();
        }
    }

    if (saveFile) {
        // Nothing replaces the file unless every input was read.
        if (status == kTrouble)
            saveFile->cancel();
        else if (!saveFile->commit())
            return writeFailed();
    }
    return status;
}
