namespace velm {

float advance(float x, float v) {
    return x + v * 0.1f;
}

} // namespace velm
