#pragma once

#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace varnelo::test {

// A PDF on disk and what poppler reads from it.
class ReadBack {
public:
    explicit ReadBack(const QByteArray &pdf) : m_path(m_dir.filePath(QStringLiteral("document.pdf")))
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }
    QString tool(const QString &program, QStringList arguments) const
    {
        QProcess process;
        arguments.append(m_path);
        if (program == QLatin1String("pdftotext"))
            arguments.append(QStringLiteral("-"));
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    int pages() const
    {
        const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(tool("pdfinfo", {}));
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    // The words of a page in reading form: presentation forms folded (NFKC), direction marks and
    // spaces removed (poppler puts spaces inside Arabic words where glyphs stand apart).
    QString page(int number) const
    {
        return plain(tool(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(number), QStringLiteral("-l"),
                QString::number(number)}));
    }
    // The horizontal centre (in points) of the last word of a page that is exactly `word`.
    double centreOf(int page, const QString &word) const
    {
        double centre = -1;
        for (const Word &found : words(page))
            if (found.text == word)
                centre = found.box.center().x();
        return centre;
    }
    // Every word of a page with its box in points (top-left origin), as pdftotext -bbox reads it.
    struct Word {
        QString text;
        QRectF box;
    };
    QList<Word> words(int page) const
    {
        const QString xml = tool(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page)});
        static const QRegularExpression pattern(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        QList<Word> found;
        for (auto it = pattern.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
            found.append(Word{plain(m.captured(5)), QRectF(from, to)});
        }
        return found;
    }
    static QString plain(const QString &text)
    {
        QString folded = text.normalized(QString::NormalizationForm_KC);
        folded.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\s]")));
        return folded;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace varnelo::test
