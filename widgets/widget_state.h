// Mouse states shared by the image button, the sync button and the tabs.
#pragma once

enum WidgetMouseState : int {
  kWidgetNormal = 0,   // normal picture
  kWidgetHover = 1,    // the mouse is over the widget
  kWidgetPressed = 2,  // the left button went down over the widget
};
