// The corpus answer the Markdown benchmarks and tests share: a typical
// engineering answer (headings, prose with inline code and links, fenced
// code in two languages, nested and task lists, a table, a quote) repeated
// in numbered sections up to a size.
#pragma once

#include <fmt/format.h>

#include <string>

namespace dovrel::testing {

// One section of a typical engineering answer; `n` keeps sections distinct
// so the cache cannot reuse one section for another.
inline std::string Section(int n) {
  return fmt::format(R"md(## Step {0}: update the handler

The handler in `server/handler_{0}.go` reads the **whole body** before it checks the size, so a
large upload can exhaust memory. Limit the reader first, then decode; see [the docs](https://pkg.go.dev/net/http#MaxBytesReader) for details.

```go
func handle{0}(w http.ResponseWriter, r *http.Request) {{
	r.Body = http.MaxBytesReader(w, r.Body, 1<<20) // {0} MiB cap
	var req Request
	if err := json.NewDecoder(r.Body).Decode(&req); err != nil {{
		http.Error(w, "bad request: "+err.Error(), http.StatusBadRequest)
		return
	}}
	fmt.Fprintf(w, "ok %d\n", req.ID+{0})
}}
```

- keep the limit in one place (`maxBody = {0}`)
- return *413* instead of 400 when the limit is hit
  - log the client address
- [ ] add a test for step {0}

| option | default | meaning |
|--------|--------:|---------|
| max_body | {0} | bytes accepted per request |
| timeout | 30s | whole request |

```python
def check_{0}(values: list[int]) -> bool:
    """Return True when every value is below the cap."""
    return all(v < {0} for v in values)  # cheap
```

> Note: the limit also applies to multipart forms.

)md",
                     n);
}

inline std::string Answer(std::size_t bytes) {
  std::string out = "# Fixing the upload path\n\n";
  for (int n = 1; out.size() < bytes; ++n) out += Section(n);
  out.resize(bytes);
  return out;
}

}  // namespace dovrel::testing
