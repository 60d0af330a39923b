#pragma once
// The treasure box game of the free-play machine.
//
// The player record carries the bet level (`betIndex`) in and the prize out: the popup's button
// adds the prize to `gold`, sets `treasureVisited` and saves the record before the change back
// to the machine. Until then `gold` is unchanged.

#include "bonus/TreasureScene.h"

class MiniGameTreasure final : public bonus::SceneClass<MiniGameTreasure, bonus::TreasureScene> {};
