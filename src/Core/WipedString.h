#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace Torvex { namespace Core {

// Overwrites the characters of a string that held a secret, before its buffer goes back to the heap.
// Through a volatile pointer, so the compiler cannot drop stores to memory about to be freed.
template <typename Char>
void WipeText(std::basic_string<Char>& text)
{
    volatile Char* at = &text[0];
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        at[i] = Char();
    }
}

// Text that overwrites its characters before they go back to the heap or the stack: for
// passwords. Every change that shortens the text or moves it to a larger buffer goes through this
// class and wipes what it leaves, so no reallocation leaves a copy behind. Only a const reference
// to the text is handed out.
template <typename Char>
class BasicWipedString
{
public:
    using Text = std::basic_string<Char>;

    BasicWipedString() = default;
    // Takes the text and wipes the caller's buffer, so the temporary it came in holds no copy.
    explicit BasicWipedString(Text&& text) : text_(text) { WipeText(text); }
    BasicWipedString(const BasicWipedString& other) : text_(other.text_) {}
    BasicWipedString& operator=(const BasicWipedString& other)
    {
        if (this != &other)
        {
            Clear();
            text_ = other.text_;
        }
        return *this;
    }
    BasicWipedString& operator=(Text&& text)
    {
        Clear();
        text_ = text;
        WipeText(text);
        return *this;
    }
    ~BasicWipedString() { WipeText(text_); }

    const Text& Get() const { return text_; }
    std::size_t Size() const { return text_.size(); }
    bool Empty() const { return text_.empty(); }

    void Append(Char c)
    {
        if (text_.size() == text_.capacity())
        {
            Text grown;
            grown.reserve(text_.capacity() * 2 + 16);
            grown = text_;
            WipeText(text_);
            text_.swap(grown);
        }
        text_.push_back(c);
    }

    void PopBack()
    {
        text_.back() = Char();
        text_.pop_back();
    }

    // Wipes the text and leaves it empty.
    void Clear()
    {
        WipeText(text_);
        text_.clear();
    }

    bool operator==(const BasicWipedString& other) const { return text_ == other.text_; }
    bool operator!=(const BasicWipedString& other) const { return text_ != other.text_; }

private:
    Text text_;
};

using WipedString = BasicWipedString<char>;
using WipedWString = BasicWipedString<wchar_t>;

}} // namespace Torvex::Core
