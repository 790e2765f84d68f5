// A static file server on 127.0.0.1 at a free port, as `python3 -m http.server` or any static
// host serves the page: files only, no special headers (no COOP/COEP), .wasm as
// application/wasm, each file with its time of change and to be checked again before the
// browser's cache gives it again.
import { createServer } from 'node:http';
import { createReadStream, readFileSync, statSync } from 'node:fs';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { extname, join, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.json': 'application/json', '.css': 'text/css',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json', '.ttf': 'font/ttf', '.otf': 'font/otf', '.woff2': 'font/woff2',
};

// Serves root; resolves to {url, bytesSent(), requests, close()}. requests lists every
// request's path and status, so a test can tell what the page fetched. isolated: the page
// is served cross-origin isolated (COOP/COEP), which gives its clock 5 us steps instead of
// 100 us, for measurements only. compress: 'gzip' or 'br', every file sent so compressed to a
// browser that takes it, as a compressing host sends it.
export function serve(root, { isolated = false, compress = null } = {}) {
  const base = resolve(root);
  const requests = [];
  const compressed = new Map();
  let bytes = 0;
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      path = null;
    }
    let file = path && resolve(join(base, path));
    let status = 404;
    if (file && (file === base || file.startsWith(base + sep))) {
      try {
        if (statSync(file).isDirectory()) file = join(file, 'index.html');
        const { size, mtime } = statSync(file);
        const encode = compress && (request.headers['accept-encoding'] ?? '').includes(compress);
        let body = null;
        if (encode) {
          if (!compressed.has(file)) {
            const raw = readFileSync(file);
            compressed.set(file, compress === 'br' ? brotliCompressSync(raw) : gzipSync(raw, { level: 9 }));
          }
          body = compressed.get(file);
        }
        status = 200;
        response.writeHead(200, {
          'Content-Type': TYPES[extname(file).toLowerCase()] ?? 'application/octet-stream',
          'Content-Length': body ? body.length : size, 'Cache-Control': 'no-cache',
          'Last-Modified': mtime.toUTCString(),
          ...(body ? { 'Content-Encoding': compress, Vary: 'Accept-Encoding' } : {}),
          ...(isolated ? { 'Cross-Origin-Opener-Policy': 'same-origin',
                           'Cross-Origin-Embedder-Policy': 'require-corp' } : {}),
        });
        bytes += body ? body.length : size;
        if (body) response.end(body);
        else createReadStream(file).pipe(response);
      } catch {
        status = 404;
      }
    }
    requests.push({ path, status });
    if (status !== 200) {
      response.writeHead(status, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolvePromise({
        url: `http://127.0.0.1:${port}/`,
        requests,
        bytesSent: () => bytes,
        close: () => new Promise(done => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}
