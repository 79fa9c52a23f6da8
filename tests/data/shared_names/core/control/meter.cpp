// Fixture of the shared-names check: the tick spelled .1f in signal control.
namespace velm {
float trimmed(float green) {
    return green - .1f;
}
} // namespace velm
