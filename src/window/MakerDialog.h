#pragma once
// The maker-information dialog: logo, introduction, contact details and a link to the maker's home
// page. Not modal; closing it only hides it, and the menu command shows the same one again.
#include <QDialog>

#include <functional>
#include <string>

class LinkLabel;
class QPlainTextEdit;

class MakerDialog : public QDialog {
public:
    // openLink hands the home page to the desktop.
    explicit MakerDialog(std::function<void(const std::string&)> openLink, QWidget* parent = nullptr);

    LinkLabel* homePageLink() const { return link_; }
    QPlainTextEdit* introduction() const { return introduction_; }
    QPlainTextEdit* contact() const { return contact_; }

private:
    LinkLabel* link_ = nullptr;
    QPlainTextEdit* introduction_ = nullptr;
    QPlainTextEdit* contact_ = nullptr;
};
