#pragma once

#include <QPlainTextEdit>

// A read-only, multi-line text box with a vertical scroll bar that gives back exactly the
// text it was given, CR LF line ends included, while showing each line end as a line break.
class ReadmeBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReadmeBox(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
};
