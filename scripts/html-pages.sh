#!/usr/bin/env bash
# The readers' pages as HTML that a Windows user opens with a double-click: README.md becomes
# OUT/README.html and each page docs/NAME.md becomes OUT/docs/NAME.html, beside the pictures of
# docs/. GitHub's own Markdown (cmark-gfm) renders them; links between the pages lead to the HTML
# pages, and each heading gets the anchor GitHub gives it (lower case, punctuation but - and _
# dropped, blanks as -, a repeated heading -1, -2, ...), so that page.md#anchor links and
# LAUNCHCK's docs\findings.html#lc402 land where they do on GitHub. The same pages give the same
# bytes.
#   scripts/html-pages.sh SOURCE_DIR OUT
set -euo pipefail
source_dir=$(realpath "$1") out=$2
command -v cmark-gfm >/dev/null ||
    { echo "html-pages: cmark-gfm is missing; run scripts/install-deps.sh release" >&2; exit 1; }
mkdir -p "$out/docs"

pages=(README)
for page in "$source_dir"/docs/*.md; do
    name=${page##*/}
    pages+=("${name%.md}")
done
# A link to one of these pages, with any folder before it and any #fragment after it, is
# rewritten from .md to .html; other links are left as they are.
alternatives=$(IFS='|'; echo "${pages[*]}")

render() { # render PAGE.md OUT.html
    local title
    title=$(grep -m1 -E '^# ' "$1" | sed -E 's/^# +//; s/`//g; s/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
    {
        printf '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        printf '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        printf '<title>%s</title>\n' "$title"
        printf '<style>\n%s\n</style>\n</head>\n<body>\n' \
            'body { font-family: Segoe UI, Arial, sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }
code, pre { font-family: Consolas, monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }'
        cmark-gfm --extension table --extension autolink --extension strikethrough "$1" |
            sed -E "s#href=\"(([^\":]*/)?($alternatives))\\.md([#\"])#href=\"\\1.html\\4#g" |
            awk '
            function anchor(text) {
                gsub(/<[^>]*>/, "", text)
                gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
                gsub(/&amp;/, "\\&", text)
                text = tolower(text)
                gsub(/[^a-z0-9 _-]/, "", text)
                gsub(/ /, "-", text)
                return text
            }
            match($0, /^<h[1-6]>/) {
                level = substr($0, 3, 1)
                id = anchor($0)
                if (id in seen) { seen[id]++; id = id "-" seen[id] } else { seen[id] = 0 }
                $0 = "<h" level " id=\"" id "\">" substr($0, 5)
            }
            { print }'
        printf '</body>\n</html>\n'
    } >"$2"
}

render "$source_dir/README.md" "$out/README.html"
for page in "${pages[@]:1}"; do
    render "$source_dir/docs/$page.md" "$out/docs/$page.html"
done
shopt -s nullglob
for picture in "$source_dir"/docs/*.png; do
    cp "$picture" "$out/docs/"
done
