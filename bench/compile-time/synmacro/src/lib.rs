//! `synmacro! { ... }` reads a tuple struct over one storage value (outer
//! attributes, visibility, `struct`, name, generics, the parenthesised
//! storage, an optional where clause and `;`) with syn's parsers, takes
//! whatever follows as plain tokens, and prints it all back. It stands for a
//! macro of this kind built on syn: the comparison point for the cost of
//! compiling syn and of its parsers.

use proc_macro2::TokenStream;
use quote::{ToTokens, TokenStreamExt};
use syn::parse::{Parse, ParseStream};
use syn::{parenthesized, token, Attribute, Generics, Ident, Token, Type, Visibility};

struct StorageStruct {
    attrs: Vec<Attribute>,
    vis: Visibility,
    struct_token: Token![struct],
    ident: Ident,
    generics: Generics, // with the where clause
    paren: token::Paren,
    storage_vis: Visibility,
    storage_ty: Type,
    semi: Token![;],
    rest: TokenStream,
}

impl Parse for StorageStruct {
    fn parse(input: ParseStream) -> syn::Result<Self> {
        let storage;
        let mut item = StorageStruct {
            attrs: input.call(Attribute::parse_outer)?,
            vis: input.parse()?,
            struct_token: input.parse()?,
            ident: input.parse()?,
            generics: input.parse()?,
            paren: parenthesized!(storage in input),
            storage_vis: storage.parse()?,
            storage_ty: storage.parse()?,
            semi: Default::default(),
            rest: TokenStream::new(),
        };
        item.generics.where_clause = input.parse()?;
        item.semi = input.parse()?;
        item.rest = input.parse()?;
        Ok(item)
    }
}

impl ToTokens for StorageStruct {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.append_all(&self.attrs);
        self.vis.to_tokens(tokens);
        self.struct_token.to_tokens(tokens);
        self.ident.to_tokens(tokens);
        self.generics.to_tokens(tokens);
        self.paren.surround(tokens, |inner| {
            self.storage_vis.to_tokens(inner);
            self.storage_ty.to_tokens(inner);
        });
        self.generics.where_clause.to_tokens(tokens);
        self.semi.to_tokens(tokens);
        self.rest.to_tokens(tokens);
    }
}

#[proc_macro]
pub fn synmacro(input: proc_macro::TokenStream) -> proc_macro::TokenStream {
    match syn::parse::<StorageStruct>(input) {
        Ok(item) => item.into_token_stream().into(),
        Err(error) => error.to_compile_error().into(),
    }
}
