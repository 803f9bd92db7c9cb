// Ownership: owned components join their owner's list when made, leave it when deleted early, and
// go with the owner (last created first).
#include "widgets/Component.h"

#include <algorithm>

Component::Component(Component* Owner) : owner_(Owner)
{
    if (owner_)
        owner_->owned_.push_back(this);
}

Component::~Component()
{
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->owned_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Component::DestroyComponents()
{
    while (!owned_.empty()) {
        Component* c = owned_.back();
        owned_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}
