// Alt mnemonics chosen when a language loads: the language files' captions carry none, and a letter
// that two captions of one window share would reach only one of them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// Each caption with '&' before a letter that no other caption of the group took, the first letters of
// words preferred; a caption without a free letter stays without one. Ampersands already in a caption
// are removed first ("&&", a shown ampersand, stays).
QStringList WithMnemonics(const QStringList &captions);

// The mnemonic letter of a caption (lower case), or a null character.
QChar MnemonicOf(const QString &caption);

// The same for menus (their titles) and buttons (their texts) of one window.
void ApplyMnemonics(const QList<QObject *> &menusAndButtons);
