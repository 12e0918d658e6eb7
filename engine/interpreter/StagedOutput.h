#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Lets the interpreter write under a plain name in a fresh folder inside the private temporary
// folder, then moves what it wrote to the names asked for.
//
// The interpreter reads its output name as a pattern: '%' starts a page-number format, a name
// beginning with '|' or '%' is a pipe or a device, and Ghostscript 10.0 writes nothing for some
// names with blanks after a '%'. A plain name in a private folder avoids all of it, and files
// that were there before the run can never be mistaken for its output.
//
// JPEG, BMP, PNG and PCX files hold one picture each, so those formats are always written a page
// per file here: a single page then takes the name asked for, and several pages take page-file
// names, "_0001" and so on before the extension, as when every page gets a file of its own.
class StagedOutput
{
public:
    // `outputPath` is the name to end up with. With `pageFiles`, the last "_%04d" of its file
    // name stands for the page number, as the interpreter numbers pages (from 1, four digits or
    // more); any other '%' is part of the name.
    StagedOutput(const QString &outputPath, bool pageFiles);
    StagedOutput(const QString &outputPath, bool pageFiles, const QString &privateFolder);

    // False when the private folder cannot be made; then nothing can be run.
    bool isValid() const { return m_folder && m_folder->isValid(); }

    // The absolute name to hand to the interpreter as its output file: every '%' of the folder
    // doubled, then a plain name with the page-number format when pages are written one per file.
    QString interpreterOutputName() const;

    // Moves every non-empty file the interpreter wrote to its final name, replacing a file of
    // that name only once the new one is whole; empty files are dropped. Gives the number of
    // files moved; a file that cannot be moved is described in `error`, leaves nothing under its
    // final name, and the others are still moved.
    int moveIntoPlace(QString *error = nullptr);

private:
    QString finalName(const QString &stagedName, qsizetype stagedCount) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_outputPath;
    bool m_pageFiles;
    bool m_onePicturePerFile;
};
