// The payload without data of the tick and notification signals (idle time
// 100, repeater 101, low memory 102, preferences changed 105).
#pragma once

class GEmptyMessage {
};
