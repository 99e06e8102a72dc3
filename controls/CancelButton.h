#pragma once

#include "controls/ActionButton.h"

/** The red "Cancel" button of the conversion overlay. */
class CancelButton : public ActionButton
{
public:
    CancelButton() : ActionButton ("Cancel", qen::QENColours::cancel) {}
};
