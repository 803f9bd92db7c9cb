#pragma once
// A label that opens its link when clicked, drawn in another font while the mouse is over it.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QLabel>

#include <functional>
#include <string>

class LinkLabel : public QLabel {
public:
    // open hands the link to the desktop.
    LinkLabel(const QString& caption, std::string link, std::function<void(const std::string&)> open,
              QWidget* parent = nullptr);

    // The font and the colour of the text while the mouse is over the label.
    void setHoverLook(const QFont& font, const QColor& colour)
    {
        hoverFont_ = font;
        hoverColour_ = colour;
    }
    const std::string& link() const { return link_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string link_;
    std::function<void(const std::string&)> open_;
    QFont hoverFont_;
    QColor hoverColour_;
    // The label's own font and colours, kept while the mouse is over it.
    QFont normalFont_;
    QPalette normalPalette_;
};
