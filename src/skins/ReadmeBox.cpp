/*
 * Shows a text with plain LF line ends while keeping the original.
 */
#include "skins/ReadmeBox.h"

ReadmeBox::ReadmeBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ReadmeBox::setText(const QString& text)
{
    // Setting the same text again leaves cursor and scroll position alone.
    if (text == m_text)
        return;
    m_text = text;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(shown);
}
