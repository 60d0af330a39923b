#pragma once
// The card double-up game of the free-play machine.
//
// The player record carries the stake (`WinGold`) in and the result out: leaving after a win adds
// the gain over the stake to `gold`, leaving after a loss takes the stake off it (the machine paid
// it in when the spin won), and the record is saved before the change back to the machine. A retry
// is paid from the record's `coin`.

#include "bonus/CardGameScene.h"

class MiniGame final : public bonus::SceneClass<MiniGame, bonus::CardGameScene> {};
