# How the controls reach screen readers and AT-SPI clients: one accessible interface per
# control kind, made by a factory the first View installs. Part of pt_ui (the interfaces know
# the controls, and the controls report their changes through them); included by its list.
set(PT_UI_ACCESSIBILITY_SOURCES
    Accessibility/Accessibility.cpp Accessibility/Accessibility.h
    Accessibility/AccessibleContainer.cpp Accessibility/AccessibleContainer.h
    Accessibility/AccessibleContainers.cpp Accessibility/AccessibleContainers.h
    Accessibility/AccessibleControls.cpp Accessibility/AccessibleControls.h
    Accessibility/AccessibleListItem.cpp Accessibility/AccessibleListItem.h
)
