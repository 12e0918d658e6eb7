#pragma once

#include <QString>
#include <functional>

// The server behind "PowerPoint.Application" on Linux: LibreOffice Impress, headless in a
// process of its own, driven over UNO. Printing a range to the "Vellumjet" printer exports it to
// PDF in the office and turns that into PostScript with the given function.

// Turns a PDF file into a PostScript file; false with a readable error when it cannot.
using PdfToPostScriptFunction =
    std::function<bool(const QString &pdfPath, const QString &postScriptPath, QString *error)>;

// Registers the bridge under "PowerPoint.Application" in the automation layer's server registry.
void RegisterOfficeBridge(PdfToPostScriptFunction pdfToPostScript);

// Abandons the print job under way, if there is one: the office is killed, the blocked call
// fails at once with "the conversion was stopped", and the next job starts a fresh office.
// Safe from any thread (the progress dialog's Stop).
void AbandonOfficeJob();
