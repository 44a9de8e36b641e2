/* Functions of an outside library, as a game would declare them. */
#include <string.h>

static int calls;

int glint_add(int a, int b) {
    ++calls;
    return a + b;
}

int GlintCallCount(void) { return calls; }

double glint_scale(double value, double factor) {
    ++calls;
    return value * factor;
}

int glint_length(const char* text) { return text ? (int)strlen(text) : -1; }
