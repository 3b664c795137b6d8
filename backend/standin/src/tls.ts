// The stand-in's HTTPS certificate, issued by a local test CA made once per checkout (in .local/,
// never committed). The desktop program trusts this CA only when an environment variable names it.

const folder = new URL("../.local/tls/", import.meta.url).pathname;

export interface TlsFiles {
  caFile: string;
  certFile: string;
  keyFile: string;
}

export async function ensureTestCertificates(): Promise<TlsFiles> {
  const files = { caFile: `${folder}ca.pem`, certFile: `${folder}server.pem`, keyFile: `${folder}server.key` };
  if (await exists(files.certFile) && await exists(files.keyFile) && await exists(files.caFile)) return files;
  await Deno.mkdir(folder, { recursive: true });
  const caKey = `${folder}ca.key`;
  const csr = `${folder}server.csr`;
  const extensions = `${folder}server.ext`;
  await Deno.writeTextFile(
    extensions,
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n" +
      "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n",
  );
  const newKey = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  const caExtensions = [
    "-addext",
    "basicConstraints=critical,CA:TRUE",
    "-addext",
    "keyUsage=critical,keyCertSign,cRLSign",
  ];
  await openssl(
    "req",
    "-x509",
    ...newKey,
    "-keyout",
    caKey,
    "-out",
    files.caFile,
    "-days",
    "3650",
    "-subj",
    "/CN=Varnelo backend stand-in test CA",
    ...caExtensions,
  );
  await openssl("req", ...newKey, "-keyout", files.keyFile, "-out", csr, "-subj", "/CN=127.0.0.1");
  await openssl(
    "x509",
    "-req",
    "-in",
    csr,
    "-CA",
    files.caFile,
    "-CAkey",
    caKey,
    "-CAcreateserial",
    "-out",
    files.certFile,
    "-days",
    "825",
    "-extfile",
    extensions,
  );
  return files;
}

async function exists(path: string) {
  return await Deno.stat(path).then(() => true, () => false);
}

async function openssl(...args: string[]) {
  const output = await new Deno.Command("openssl", { args, stdout: "piped", stderr: "piped" }).output();
  if (!output.success) throw new Error(`openssl ${args[0]}: ${new TextDecoder().decode(output.stderr)}`);
}

// ./dev setup makes them ahead of the first start.
if (import.meta.main) await ensureTestCertificates();
