// A small JSON writer for trace lines and dumps: numbers read back exactly, strings escaped.
#pragma once
#include <string>
#include <string_view>

namespace rt {

void append_json_number(std::string& out, double v);
void append_json_string(std::string& out, std::string_view s);

// Builds one JSON object (or nested ones) into a string, with commas handled.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}
    JsonWriter& begin_object() { sep(); out_ += '{'; first_ = true; return *this; }
    JsonWriter& end_object() { out_ += '}'; first_ = false; return *this; }
    JsonWriter& begin_array() { sep(); out_ += '['; first_ = true; return *this; }
    JsonWriter& end_array() { out_ += ']'; first_ = false; return *this; }
    JsonWriter& key(std::string_view k) { sep(); append_json_string(out_, k); out_ += ':'; first_ = true; return *this; }
    JsonWriter& value(double v) { sep(); append_json_number(out_, v); return *this; }
    JsonWriter& value(int v) { return value(static_cast<double>(v)); }
    JsonWriter& value(bool v) { sep(); out_ += v ? "true" : "false"; return *this; }
    JsonWriter& value(std::string_view s) { sep(); append_json_string(out_, s); return *this; }
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& null_value() { sep(); out_ += "null"; return *this; }
    template <class T> JsonWriter& field(std::string_view k, const T& v) { key(k); return value(v); }

private:
    void sep() { if (!first_) out_ += ','; first_ = false; }
    std::string& out_;
    bool first_ = true;
};

}  // namespace rt
