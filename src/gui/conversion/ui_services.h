// Message boxes, file dialogs and powering off, behind one interface so that window tests can answer
// them without a user and can never power a machine off.
#pragma once

#include <QString>

class QUrl;
class QWidget;

class TUiServices
{
public:
    virtual ~TUiServices() = default;

    // Boxes titled "Halvex", owned by `parent`, staying on top.
    virtual void warning(QWidget *parent, const QString &text);
    virtual void error(QWidget *parent, const QString &text);
    // Yes / No with a question icon; true for Yes.
    virtual bool question(QWidget *parent, const QString &text);
    // A save dialog that asks before overwriting; empty when cancelled. A name typed without an extension
    // gets the chosen type's. `selectedFilter` receives the chosen file type.
    virtual QString saveFileName(QWidget *parent, const QString &dir, const QString &proposedName,
                                 const QString &filter, QString *selectedFilter = nullptr);
    // Asks the system to power off; true when the request was accepted.
    virtual bool powerOff();
    // Opens a web page or a file with the desktop's handler; false when none could be started.
    virtual bool openUrl(const QUrl &url);

    // The services the windows use unless given others.
    static TUiServices &standard();
};

// Opens a web page; when no browser can be started, a warning above `owner` gives the address to copy.
// `noBrowser`: the string table's text of the current language (empty: the English one).
void OpenWebPage(QWidget *owner, const QUrl &url, TUiServices &services = TUiServices::standard(),
                 const QString &noBrowser = {});
