#include "Utils/WidgetTiming.h"

WidgetTiming& WidgetTiming::Instance()
{
    static WidgetTiming timing;
    return timing;
}
