// The roots of the object tree: every control, form and the application are components.
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
};

// Something that can own other components (a form its controls, the application its forms).
class TComponent : public TObject {};
