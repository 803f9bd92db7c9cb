#pragma once
// Ownership: a component belongs to the component it was created with (its owner), which deletes
// it when it goes. Forms own their controls and menus this way; a control's parent (where it is
// shown) is a separate matter (Control.h).
#include <string>
#include <vector>

// Owns the components created with it as owner and deletes them (last created first) when it goes.
class Component {
public:
    explicit Component(Component* Owner);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Component* Owner() const { return owner_; }
    const std::vector<Component*>& Components() const { return owned_; }
    std::string Name;

protected:
    // Deletes the owned components, last created first.
    void DestroyComponents();

private:
    Component* owner_ = nullptr;
    std::vector<Component*> owned_;
};
