/*
 * Defines the cross-scene globals, constant-initialized before any dynamic initializer runs.
 */
#include "app/Globals.h"

int g_Index = 0;
int g_IndexCount = 0;
std::atomic<int> g_iInAppPurchasesDone{0};
int seaCount = 0;
