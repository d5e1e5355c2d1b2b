// GDUXIconBundle: the custom widget set's compiled-in pictures under
// ":/DUXIcons/Images/". The set is a static library, whose resource
// initialiser the linker would drop unless something refers to it, so every
// user of the pictures and GDUXLayer::Initialize register it here first.
#pragma once

namespace GDUXIconBundle {
// Registers the bundle once per process; later calls do nothing.
void Register();
}  // namespace GDUXIconBundle
