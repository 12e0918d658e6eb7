#pragma once

#include <QDialog>
#include <array>

class COFBmp;
class COFEps;
class COFJpg;
class COFPcx;
class COFPng;
class COFPs;
class COFTiff;
class COGGeneral;
class COptionPage;
class QGroupBox;
class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;

// The Options dialog: a tree of pages on the left, the chosen page in a frame on the right. It
// edits ConversionSettings in memory; OK copies every page into the settings after validating
// them, Cancel copies nothing. The registry is written only when the program ends.
//
// The main window runs it on the spot: `COptionDlg dialog(this); dialog.exec();`.
class COptionDlg : public QDialog
{
    Q_OBJECT

public:
    explicit COptionDlg(QWidget *parent = nullptr);
    ~COptionDlg() override;

    // Copies ConversionSettings into the pages (false), or the pages into ConversionSettings
    // (true). Towards the settings, every page is validated first, in page order; at the first
    // page that fails, its message has been shown, nothing is copied, and the result is false.
    bool TransferSettings(bool toSettings);

public Q_SLOTS:
    // OK: copies the pages into the settings and closes, or stays open when a value is refused.
    void accept() override;

private:
    // The pages in the order in which they are created and exchanged.
    std::array<COptionPage *, 8> pagesInOrder() const;

    void OnInitDialog();
    void OnSelChanged(QTreeWidgetItem *current);
    void OnSetDefault();
    // Selects the tree item that shows `page`, so that a refused box on it can be seen.
    void revealPage(COptionPage *page);
    QString frameCaption(const COptionPage *page) const;

    COGGeneral *m_general = nullptr;
    COFBmp *m_bmp = nullptr;
    COFJpg *m_jpg = nullptr;
    COFTiff *m_tiff = nullptr;
    COFPng *m_png = nullptr;
    COFPcx *m_pcx = nullptr;
    COFPs *m_ps = nullptr;
    COFEps *m_eps = nullptr;
    QTreeWidget *m_tree = nullptr;
    // False until the initialisation has finished: tree changes made while building the tree
    // must not switch pages yet.
    bool pagesReady = false;

    QGroupBox *m_frame = nullptr;
    QStackedLayout *m_pageStack = nullptr;
};
