/*
 * Chooses and applies Alt mnemonics. Each caption first loses its markers, then gets '&' before
 * the first letter not yet taken in the group, with word starts tried before other letters.
 * Letters are compared in lower case. ApplyMnemonics reads the captions of the menus and buttons,
 * passes them through WithMnemonics as one group and writes them back in the same order.
 */
#include "gui/shared/mnemonics.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {
QString withoutMnemonic(const QString &caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A single '&' is dropped, including a trailing one, and "&&" is kept whole. Example:
        // "Save && &Quit" becomes "Save && Quit".
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                plain += u"&&"_s;
                ++i;
            }
            continue;
        }
        plain += caption.at(i);
    }
    return plain;
}

QString captionOf(const QObject *o)
{
    if (auto *m = qobject_cast<const QMenu *>(o))
        return m->title();
    if (auto *b = qobject_cast<const QAbstractButton *>(o))
        return b->text();
    return {};
}

void setCaption(QObject *o, const QString &caption)
{
    if (auto *m = qobject_cast<QMenu *>(o))
        m->setTitle(caption);
    else if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(caption);
}
} // namespace

QStringList WithMnemonics(const QStringList &captions)
{
    // The taken letters are shared across all captions, so earlier captions get the first choice.
    QSet<QChar> taken;
    QStringList out;
    out.reserve(captions.size());
    for (const QString &caption : captions) {
        const QString plain = withoutMnemonic(caption);
        // Word starts first, then any letter; never the second character of a shown "&&".
        QList<qsizetype> candidates;
        for (qsizetype i = 0; i < plain.size(); ++i)
            if (plain.at(i).isLetter() && (i == 0 || !plain.at(i - 1).isLetterOrNumber()) &&
                (i == 0 || plain.at(i - 1) != u'&'))
                candidates << i;
        for (qsizetype i = 0; i < plain.size(); ++i)
            if (plain.at(i).isLetter() && !candidates.contains(i))
                candidates << i;
        QString result = plain;
        for (qsizetype i : std::as_const(candidates)) {
            const QChar letter = plain.at(i).toLower();
            if (taken.contains(letter))
                continue;
            taken.insert(letter);
            // Only one '&' is inserted, before the chosen letter. If every letter is taken, the
            // caption stays plain.
            result.insert(i, u'&');
            break;
        }
        out << result;
    }
    return out;
}

QChar MnemonicOf(const QString &caption)
{
    // "&&" pairs are skipped. The character after the first single '&' is the mnemonic. Example:
    // "Save && &Quit" gives 'q'. A trailing '&' gives a null character.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) != u'&')
            return caption.at(i + 1).toLower();
        ++i;
    }
    return {};
}

void ApplyMnemonics(const QList<QObject *> &menusAndButtons)
{
    QList<QObject *> shown;
    QStringList captions;
    for (QObject *o : menusAndButtons) {
        const QString caption = captionOf(o);
        // Null objects, objects that are neither menus nor buttons, and empty captions are left
        // out, so they take no letter. The shown list and the caption list stay parallel.
        if (o && !caption.isEmpty()) {
            shown << o;
            captions << caption;
        }
    }
    const QStringList marked = WithMnemonics(captions);
    for (qsizetype i = 0; i < shown.size(); ++i)
        setCaption(shown.at(i), marked.at(i));
}
