#pragma once

#include <QString>

// The server behind "PowerPoint.Application" on Linux: LibreOffice Impress, headless in a
// process of its own, driven over UNO. Printing a range to the "Vellumjet" printer exports it to
// PDF, pages exactly the slides' size; that PDF is the print file, which the interpreter renders
// as it stands.

// Registers the bridge under "PowerPoint.Application" in the automation layer's server registry.
void RegisterOfficeBridge();

// Abandons the print job under way, if there is one: the office is killed, the blocked call
// fails at once with "the conversion was stopped", and the next job starts a fresh office.
// Safe from any thread (the progress dialog's Stop).
void AbandonOfficeJob();
