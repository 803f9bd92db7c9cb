#pragma once
// The maker-information dialog: logo, introduction, contact details and a link to the maker's home
// page. Not modal; closing it only hides it, and the menu command shows the same one again.
#include <QDialog>

#include <functional>
#include <string>

class LinkLabel;
class QTextEdit;

class MakerDialog : public QDialog {
public:
    // openLink hands the home page to the desktop.
    explicit MakerDialog(std::function<void(const std::string&)> openLink, QWidget* parent = nullptr);

    LinkLabel* homePageLink() const { return link_; }
    QTextEdit* introduction() const { return introduction_; }
    QTextEdit* contact() const { return contact_; }

private:
    LinkLabel* link_ = nullptr;
    QTextEdit* introduction_ = nullptr;
    QTextEdit* contact_ = nullptr;
};
